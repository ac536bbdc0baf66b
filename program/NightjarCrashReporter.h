#pragma once
#include "appkit/services/CrashReporterService.h"

#include <memory>

class ApplicationNotificationBridge;
class NightjarConfiguration;

// The crash reporter of the program: starts the one reporter client with the application's
// configuration and hands it handled exceptions and errors.
class NightjarCrashReporter : public CrashReporterService {
public:
    NightjarCrashReporter();
    ~NightjarCrashReporter() override;

    void start(const CrashReporterConfiguration& configuration) override;
    void notify(const std::exception& exception) override;
    void notifyError(const ErrorObject& error) override;

    // The bundled or KESTRIN_CRASH_CONFIG configuration with the application's key and user,
    // and callbacks that keep the device identifier on this machine.
    static NightjarConfiguration configurationFor(const CrashReporterConfiguration& configuration);

private:
    class MenuAndViewRegistrar;
    std::unique_ptr<ApplicationNotificationBridge> m_bridge;
    std::unique_ptr<MenuAndViewRegistrar> m_registrar;
};
