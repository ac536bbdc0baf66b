/*
 * Keeps one process-wide table of service pointers. The register calls fill it, the getters hand
 * the pointers back unchanged, and emptySlots reports which are still null. The table neither owns
 * nor locks anything, so a service has to stay alive for as long as its slot can be read.
 */
#include "appkit/services/NeighbourServices.h"

#include <utility>

namespace {

// Every slot starts null, and clear() relies on this: a fresh Registry means that nothing is
// registered.
struct Registry {
    PasswordGeneratorService* passwordGenerator = nullptr;
    SyncEngineService* syncEngine = nullptr;
    SyncLocationsService* syncLocations = nullptr;
    SyncWindowsService* syncWindows = nullptr;
    InformationWindowsService* informationWindows = nullptr;
    CrashReporterService* crashReporter = nullptr;
    FillgateService* fillgate = nullptr;
};

// Initialised from constants, so it is ready before any static constructor runs and a registration
// made that early is not overwritten.
Registry registry;

} // namespace

PasswordGeneratorService* NeighbourServices::passwordGenerator() { return registry.passwordGenerator; }
SyncEngineService* NeighbourServices::syncEngine() { return registry.syncEngine; }
SyncLocationsService* NeighbourServices::syncLocations() { return registry.syncLocations; }
SyncWindowsService* NeighbourServices::syncWindows() { return registry.syncWindows; }
InformationWindowsService* NeighbourServices::informationWindows() { return registry.informationWindows; }
CrashReporterService* NeighbourServices::crashReporter() { return registry.crashReporter; }
FillgateService* NeighbourServices::fillgate() { return registry.fillgate; }

// Registering again replaces the earlier pointer, and passing null empties the slot again; the
// same holds for the setters below.
void NeighbourServices::registerPasswordGenerator(PasswordGeneratorService* s) { registry.passwordGenerator = s; }
void NeighbourServices::registerSyncEngine(SyncEngineService* s) { registry.syncEngine = s; }
void NeighbourServices::registerSyncLocations(SyncLocationsService* s) { registry.syncLocations = s; }
void NeighbourServices::registerSyncWindows(SyncWindowsService* s) { registry.syncWindows = s; }
void NeighbourServices::registerInformationWindows(InformationWindowsService* s) { registry.informationWindows = s; }
void NeighbourServices::registerCrashReporter(CrashReporterService* s) { registry.crashReporter = s; }
void NeighbourServices::registerFillgate(FillgateService* s) { registry.fillgate = s; }
// Only the pointers are dropped; the services themselves are not destroyed.
void NeighbourServices::clear() { registry = Registry(); }

QStringList NeighbourServices::emptySlots()
{
    // Pointers to unrelated, merely declared classes share one array as const void*. A new slot
    // needs a row here too, or its absence goes unreported.
    const std::pair<const void*, const char*> registered[] = {
        {registry.passwordGenerator, "password generator"},
        {registry.syncEngine, "sync engine"},
        {registry.syncLocations, "sync locations"},
        {registry.syncWindows, "sync windows"},
        {registry.informationWindows, "information windows"},
        {registry.crashReporter, "crash reporter"},
        {registry.fillgate, "log-in filling"},
    };
    QStringList empty;
    for (const auto& [service, name] : registered)
        if (!service)
            empty << QString::fromLatin1(name);
    // Names come in table order: with only the sync engine and log-in filling missing, the list is
    // "sync engine", "log-in filling".
    return empty;
}
