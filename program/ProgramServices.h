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
    ProgramServices();
    ~ProgramServices();
    ProgramServices(const ProgramServices&) = delete;
    ProgramServices& operator=(const ProgramServices&) = delete;

    ShellServices shell();

private:
    FillgateLogin m_fillgate;
    NightjarCrashReporter m_crashReporter;
    InformationWindows m_informationWindows;
    SyncLocations m_syncLocations;
    SyncEngine m_syncEngine;
    std::unique_ptr<GeneratePasswordController> m_passwordGenerator;
    std::unique_ptr<SyncWindowsService> m_syncWindows;
};
