/*
 * Turns the configuration into a request for the capture engine, then carries it out. The first
 * function only decides and logs, with the debugger state passed in as an argument. The second
 * looks that state up, sets the engine's callback, tracing and delivery, and installs the handlers
 * last.
 */
#include "crashreport/client/NightjarCrashHandlerInstallation.h"

#include "crashreport/capture/Debugger.h"
#include "crashreport/client/NightjarCaptureEngine.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPayloadHelpers.h"

NightjarCrashHandlerRequest NightjarCrashHandlerRequestFor(const NightjarConfiguration& configuration,
                                                           bool debuggerAttached)
{
    NightjarCrashHandlerRequest request;
    // Set before the early return, so sendThreads counts even when errors are not detected; 2
    // turns tracing off, other values leave it on.
    request.threadTracing = configuration.sendThreads != 2;
    if (!configuration.autoDetectErrors)
        return request;
    if (debuggerAttached) {
        nightjarLog(NightjarLogLevel::Info,
                    QStringLiteral("Unhandled errors will not be reported because a debugger is attached"));
    } else {
        const NightjarErrorTypes& types = configuration.enabledErrorTypes;
        const auto bit = [](bool on, nightjar::CrashType type) { return on ? uint32_t(type) : 0u; };
        request.mask = bit(types.machExceptions, nightjar::CrashTypeMachException) |
                       bit(types.signals, nightjar::CrashTypeSignal) |
                       bit(types.cppExceptions, nightjar::CrashTypeCPPException) |
                       bit(types.unhandledExceptions, nightjar::CrashTypeNSException);
    }
    // Also reached with a debugger attached, so delivery can be armed while the mask is 0.
    request.deliveryArmed = configuration.attemptDeliveryOnCrash;
    return request;
}

uint32_t NightjarInstallCrashHandlers(const NightjarConfiguration& configuration, nightjar::CrashNotifyCallback onCrash,
                                      void (*attemptDelivery)(), const QString& reportsDirectory,
                                      const NightjarBundleInfo& application)
{
    NightjarCaptureEngine& engine = NightjarCaptureEngine::shared();
    // Registered before the install so that a crash right after it finds the callback in place.
    nightjar::captureSetCrashNotifyCallback(onCrash);
    const NightjarCrashHandlerRequest request =
        NightjarCrashHandlerRequestFor(configuration, nightjar::isDebuggerAttached());
    nightjar::captureSetThreadTracingEnabled(request.threadTracing);
    if (request.deliveryArmed)
        nightjar::captureGetContext()->guard.attemptDelivery = attemptDelivery;
    NightjarDisableFileProtection(reportsDirectory);
    const uint32_t installed = engine.install(request.mask, reportsDirectory, application);
    // A mask of 0 asked for nothing, so installing nothing is no error. A partial result, such as
    // 6 when more was asked, is not logged either.
    if (installed == 0 && request.mask != 0) {
        nightjarLog(NightjarLogLevel::Error,
                    QStringLiteral("Failed to install crash handlers; no exceptions or crashes will be reported"));
    }
    return installed;
}
