#pragma once

class CrashReporterService;
class FillgateService;
class InformationWindowsService;
class PasswordGeneratorService;
class SyncEngineService;
class SyncLocationsService;
class SyncWindowsService;

// The services of the subsystems above the shell, made by the program and handed to the
// application controller, which gives each window the ones it uses. Not owned; every one outlives
// the controller.
struct ShellServices {
    PasswordGeneratorService& passwordGenerator;
    SyncEngineService& syncEngine;
    SyncLocationsService& syncLocations;
    SyncWindowsService& syncWindows;
    InformationWindowsService& informationWindows;
    CrashReporterService& crashReporter;
    FillgateService& fillgate;
};
