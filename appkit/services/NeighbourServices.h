#pragma once
#include <QStringList>

class CrashReporterService;
class FillgateService;
class InformationWindowsService;
class PasswordGeneratorService;
class SyncEngineService;
class SyncLocationsService;
class SyncWindowsService;

// The services of the subsystems the shell does not link, registered by the program at start
// (not owned). Each answers null until its subsystem registers it; the steps and commands that
// need it are then skipped or disabled.
class NeighbourServices {
public:
    static PasswordGeneratorService* passwordGenerator();
    static SyncEngineService* syncEngine();
    static SyncLocationsService* syncLocations();
    static SyncWindowsService* syncWindows();
    static InformationWindowsService* informationWindows();
    static CrashReporterService* crashReporter();
    static FillgateService* fillgate();

    static void registerPasswordGenerator(PasswordGeneratorService* service);
    static void registerSyncEngine(SyncEngineService* service);
    static void registerSyncLocations(SyncLocationsService* service);
    static void registerSyncWindows(SyncWindowsService* service);
    static void registerInformationWindows(InformationWindowsService* service);
    static void registerCrashReporter(CrashReporterService* service);
    static void registerFillgate(FillgateService* service);
    // Forgets them all.
    static void clear();
    // The names of the slots nothing filled; the program refuses to start unless this is empty.
    static QStringList emptySlots();
};
