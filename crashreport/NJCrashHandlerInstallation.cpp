/*
 * Turns the configuration into a crash handler request and passes it to the capture engine. The
 * decision depends on the configuration and the debugger flag alone, while the installation
 * applies it. Callback, thread tracing and delivery hook are set before the engine installs its
 * handlers, so that a crash right afterwards finds them in place.
 */
#include "crashreport/NJCrashHandlerInstallation.h"

#include "crashreport/NJPayloadHelpers.h"
#include "crashreport/NJ_Talon.h"
#include "crashreport/NightjarConfiguration.h"
#include "crashreport/NightjarLog.h"
#include "crashreport/capture/Debugger.h"

NJCrashHandlerRequest NJCrashHandlerRequestFor(const NightjarConfiguration& configuration, bool debuggerAttached)
{
    NJCrashHandlerRequest request;
    request.threadTracing = configuration.sendThreads != 2;
    if (!configuration.autoDetectErrors)
        return request;
    // A debugger suppresses the handler mask alone; delivery on crash is still taken from the
    // configuration below.
    if (debuggerAttached) {
        njLog(NJLogLevel::Info, QStringLiteral("Unhandled errors will not be reported because a debugger is attached"));
    } else {
        const NightjarErrorTypes& types = configuration.enabledErrorTypes;
        // A disabled type contributes 0, so with signals alone enabled the mask equals
        // CrashTypeSignal.
        const auto bit = [](bool on, talon::CrashType type) { return on ? uint32_t(type) : 0u; };
        request.mask = bit(types.machExceptions, talon::CrashTypeMachException) |
                       bit(types.signals, talon::CrashTypeSignal) |
                       bit(types.cppExceptions, talon::CrashTypeCPPException) |
                       bit(types.unhandledExceptions, talon::CrashTypeNSException);
    }
    request.deliveryArmed = configuration.attemptDeliveryOnCrash;
    return request;
}

uint32_t NJInstallCrashHandlers(const NightjarConfiguration& configuration, talon::CrashNotifyCallback onCrash,
                                void (*attemptDelivery)(), const QString& reportsDirectory)
{
    NJ_Talon& engine = NJ_Talon::shared();
    talon::talonSetCrashNotifyCallback(onCrash);
    const NJCrashHandlerRequest request = NJCrashHandlerRequestFor(configuration, talon::isDebuggerAttached());
    talon::talonSetThreadTracingEnabled(request.threadTracing);
    if (request.deliveryArmed)
        talon::talonGetContext()->guard.attemptDelivery = attemptDelivery;
    NJDisableFileProtection(reportsDirectory);
    const uint32_t installed = engine.install(request.mask, reportsDirectory);
    // Zero is no failure when the mask asked for no handlers, so the error is logged only for a
    // non-empty request.
    if (installed == 0 && request.mask != 0) {
        njLog(NJLogLevel::Error,
              QStringLiteral("Failed to install crash handlers; no exceptions or crashes will be reported"));
    }
    return installed;
}
