#pragma once

#include "crashreport/capture/CrashContext.h"
#include "crashreport/model/NightjarBundle.h"

#include <QString>

#include <cstdint>

class NightjarConfiguration;

// What the configuration asks of the capture engine: the crash types its switches name (0 when
// errors are not detected or a debugger is attached), whether crash-time delivery is armed and
// whether every thread's backtrace goes into reports.
struct NightjarCrashHandlerRequest {
    uint32_t mask = 0;
    bool deliveryArmed = false;
    bool threadTracing = true;
};

NightjarCrashHandlerRequest NightjarCrashHandlerRequestFor(const NightjarConfiguration& configuration,
                                                           bool debuggerAttached);

// Installs the handlers the configuration asks for into the reports folder, with the callback
// that writes the client's sections and, when armed, the crash-time delivery; reports describe the
// application. Answers the mask installed. Linux has no Mach exceptions and no NSExceptions:
// asking for all four installs 6.
uint32_t NightjarInstallCrashHandlers(const NightjarConfiguration& configuration, nightjar::CrashNotifyCallback onCrash,
                                      void (*attemptDelivery)(), const QString& reportsDirectory,
                                      const NightjarBundleInfo& application);
