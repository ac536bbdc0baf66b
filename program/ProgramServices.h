#pragma once
#include "appkit/services/ShellServices.h"
#include "program/FillgateLogin.h"
#include "program/InformationWindows.h"
#include "program/NightjarCrashReporter.h"
#include "program/SyncEngine.h"
#include "program/SyncLocations.h"

#include <memory>

class GeneratePasswordController;
class SyncWindowsService;

// Every service the shell is handed, made by the program and kept while the object lives: the
// subsystems' implementations, never stand-ins. The program makes one after its application object
// and hands shell() to its application controller.
class ProgramServices {
public:
    // The windows' cloud-drive caches sign in through the user's browser.
    ProgramServices();
    // Those caches made by these makers instead (a test's fake services).
    explicit ProgramServices(Sync::CloudDriveCacheMakers cloudDriveCaches);
    ~ProgramServices();
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

    ShellServices shell();

private:
    FillgateLogin m_fillgate;
    NightjarCrashReporter m_crashReporter;
    InformationWindows m_informationWindows;
    SyncLocations m_syncLocations;
    SyncEngine m_syncEngine{m_syncLocations.kinds()};
    std::unique_ptr<GeneratePasswordController> m_passwordGenerator;
    std::unique_ptr<SyncWindowsService> m_syncWindows;
};
