#include "crashreport/NJInternalErrorReporter.h"

#include "crashreport/NJPostJSONData.h"
#include "crashreport/NJ_TalonSystemInfo.h"
#include "crashreport/NightjarEvent.h"
#include "crashreport/NightjarLog.h"
#include "crashreport/NightjarNotifier.h"

namespace {

NightjarDeviceWithState diagnosticDevice()
{
    NightjarDeviceWithState device;
    device.manufacturer = NJDeviceManufacturer();
    const QVariantMap system = NJ_TalonSystemInfo::systemInfo();
    if (system.value(QStringLiteral("system_name")).typeId() == QMetaType::QString)
        device.osName = system.value(QStringLiteral("system_name")).toString();
    if (system.value(QStringLiteral("system_version")).typeId() == QMetaType::QString)
        device.osVersion = system.value(QStringLiteral("system_version")).toString();
    const QString model = NJ_TalonSystemInfo::stringSysctl("hw.model").left(31);
    if (!model.isEmpty())
        device.model = model;
    return device;
}

} // namespace

NJInternalErrorReporter::NJInternalErrorReporter(QString apiKey, QString endpoint)
    : m_apiKey(std::move(apiKey)), m_endpoint(std::move(endpoint)),
      m_queue(QStringLiteral("com.nightjar.internal-error-reporter"))
{}

NightjarEvent NJInternalErrorReporter::eventWithErrorClass(const QString& errorClass, const QString& message,
                                                           const std::optional<QVariantMap>& diagnostics) const
{
    NightjarMetadata metadata;
    if (diagnostics)
        metadata.addMetadata(*diagnostics, QStringLiteral("NightjarDiagnostics"));
    metadata.addMetadata(m_apiKey, QStringLiteral("apiKey"), QStringLiteral("NightjarDiagnostics"));
    return NightjarEvent(NightjarAppWithState(), diagnosticDevice(),
                         NightjarHandledState::handledStateWithSeverityReason(HandledError), NightjarUser(), metadata,
                         {}, {NightjarError(errorClass, message, ErrorTypeCocoa, {})}, {}, std::nullopt);
}

void NJInternalErrorReporter::reportErrorWithClass(const QString& errorClass, const QString& context,
                                                   const QString& message, const QVariantMap& diagnostics)
{
    NightjarEvent event = eventWithErrorClass(errorClass, message, diagnostics);
    if (!context.isEmpty())
        event.context = context;
    send(event);
}

void NJInternalErrorReporter::reportException(const QString& name, const QString& reason,
                                              const std::vector<uintptr_t>& callStackReturnAddresses,
                                              const QVariantMap& diagnostics, const QString& groupingHash)
{
    NightjarEvent event = eventWithErrorClass(name, reason, diagnostics);
    event.errors.front().stacktrace = NightjarStackframe::stackframesWithAddresses(
        callStackReturnAddresses.data(), int(callStackReturnAddresses.size()));
    if (!groupingHash.isEmpty())
        event.groupingHash = groupingHash;
    send(event);
}

void NJInternalErrorReporter::reportRecrash(const QVariantMap& report)
{
    if (report.value(QStringLiteral("report")).toMap().value(QStringLiteral("type")) != QStringLiteral("minimal"))
        return;
    const QVariantMap crash = report.value(QStringLiteral("crash")).toMap();
    const QVariantList contents = crash.value(QStringLiteral("crashed_thread"))
                                      .toMap()
                                      .value(QStringLiteral("backtrace"))
                                      .toMap()
                                      .value(QStringLiteral("contents"))
                                      .toList();
    const QVariantMap error = crash.value(QStringLiteral("error")).toMap();
    NightjarEvent event =
        eventWithErrorClass(QStringLiteral("Crash handler crashed"),
                            NJParseErrorClass(error, error.value(QStringLiteral("type")).toString()), report);
    event.errors.front().stacktrace =
        NightjarStacktrace::initWithTrace(contents, report.value(QStringLiteral("binary_images")).toList()).trace;
    event.handledState = NightjarHandledState::handledStateWithSeverityReason(Signal);
    send(event);
}

void NJInternalErrorReporter::send(const NightjarEvent& event)
{
    const QVariantMap payload{{QStringLiteral("events"), QVariantList{event.toJsonWithRedactedKeys({})}},
                              {QStringLiteral("notifier"), NightjarNotifier().toDict()},
                              {QStringLiteral("payloadVersion"), QStringLiteral("4.0")}};
    NJError error;
    const std::optional<QByteArray> body = NJJSONDataFromObject(payload, &error);
    if (!body) {
        njLog(NJLogLevel::Error, error ? error->localizedDescription() : QString());
        return;
    }
    m_queue.addOperation(std::make_shared<NJPostOperation>(
        *body,
        NJHeaders{{QStringLiteral("Nightjar-Internal-Error"), QStringLiteral("nightjar-cocoa")},
                  {QStringLiteral("Nightjar-Payload-Version"), QStringLiteral("4.0")}},
        m_endpoint));
}

bool NJInternalErrorReporter::waitUntilSent(int timeoutMilliseconds)
{
    return m_queue.waitUntilAllOperationsAreFinished(timeoutMilliseconds);
}
