/*
 * Builds diagnostic events about the crash reporter's own failures and posts them. The three
 * report methods start from eventWithErrorClass(), add what is particular to their case and pass
 * the event to send(). That method serializes on the caller's thread and leaves the network
 * request to the object's own queue, so callers do not wait for the post. An event that cannot be
 * serialized is logged and dropped.
 */
#include "crashreport/delivery/NightjarInternalErrorReporter.h"

#include "crashreport/delivery/NightjarPostJSONData.h"
#include "crashreport/model/NightjarNotifier.h"
#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/reports/NightjarEvent.h"
#include "crashreport/support/NightjarLog.h"

namespace {

NightjarDeviceWithState diagnosticDevice()
{
    NightjarDeviceWithState device;
    device.manufacturer = NightjarDeviceManufacturer();
    // Only the system's facts are read: diagnostic events describe no application.
    const QVariantMap system = NightjarSystemInfo::systemInfo(NightjarBundleInfo());
    // The type is checked first so that a missing or non-string value leaves the field at its
    // default instead of becoming an empty or converted string.
    if (system.value(QStringLiteral("system_name")).typeId() == QMetaType::QString)
        device.osName = system.value(QStringLiteral("system_name")).toString();
    if (system.value(QStringLiteral("system_version")).typeId() == QMetaType::QString)
        device.osVersion = system.value(QStringLiteral("system_version")).toString();
    // At most 31 characters of the model are kept, and an empty answer leaves the field unset.
    const QString model = NightjarSystemInfo::stringSysctl("hw.model").left(31);
    if (!model.isEmpty())
        device.model = model;
    return device;
}

} // namespace

NightjarInternalErrorReporter::NightjarInternalErrorReporter(QString apiKey, QString endpoint)
    : m_apiKey(std::move(apiKey)), m_endpoint(std::move(endpoint)),
      m_queue(QStringLiteral("com.nightjar.internal-error-reporter"))
{}

// Puts exactly one error into the event, which lets the callers use errors.front() without a
// check. Without diagnostics, the section holds just the API key.
NightjarEvent NightjarInternalErrorReporter::eventWithErrorClass(const QString& errorClass, const QString& message,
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

void NightjarInternalErrorReporter::reportErrorWithClass(const QString& errorClass, const QString& context,
                                                         const QString& message, const QVariantMap& diagnostics)
{
    NightjarEvent event = eventWithErrorClass(errorClass, message, diagnostics);
    // An empty context counts as none given and leaves the event's own value in place.
    if (!context.isEmpty())
        event.context = context;
    send(event);
}

void NightjarInternalErrorReporter::reportException(const QString& name, const QString& reason,
                                                    const std::vector<uintptr_t>& callStackReturnAddresses,
                                                    const QVariantMap& diagnostics, const QString& groupingHash)
{
    NightjarEvent event = eventWithErrorClass(name, reason, diagnostics);
    // The stack trace comes from the addresses the caller captured, not from the place where this
    // method runs. An empty vector passes a count of 0.
    event.errors.front().stacktrace = NightjarStackframe::stackframesWithAddresses(
        callStackReturnAddresses.data(), int(callStackReturnAddresses.size()));
    if (!groupingHash.isEmpty())
        event.groupingHash = groupingHash;
    send(event);
}

void NightjarInternalErrorReporter::reportRecrash(const QVariantMap& report)
{
    // A report without a "report" section or "type" fails this comparison too, because a missing
    // key yields an invalid value, and nothing is sent.
    if (report.value(QStringLiteral("report")).toMap().value(QStringLiteral("type")) != QStringLiteral("minimal"))
        return;
    const QVariantMap crash = report.value(QStringLiteral("crash")).toMap();
    // A missing or mistyped level in this chain turns into an empty map, and in the end into an
    // empty list. A truncated report therefore still produces an event, just without frames from
    // the backtrace.
    const QVariantList contents = crash.value(QStringLiteral("crashed_thread"))
                                      .toMap()
                                      .value(QStringLiteral("backtrace"))
                                      .toMap()
                                      .value(QStringLiteral("contents"))
                                      .toList();
    const QVariantMap error = crash.value(QStringLiteral("error")).toMap();
    // The whole recrash report travels along as the diagnostics, so the details not copied into
    // the error remain available.
    NightjarEvent event =
        eventWithErrorClass(QStringLiteral("Crash handler crashed"),
                            NightjarParseErrorClass(error, error.value(QStringLiteral("type")).toString()), report);
    event.errors.front().stacktrace =
        NightjarStacktrace::initWithTrace(contents, report.value(QStringLiteral("binary_images")).toList()).trace;
    // Replaces the handled-error state set by eventWithErrorClass(), since this event describes a
    // real crash.
    event.handledState = NightjarHandledState::handledStateWithSeverityReason(Signal);
    send(event);
}

void NightjarInternalErrorReporter::send(const NightjarEvent& event)
{
    // The empty list means that no redacted keys are applied to the diagnostics. The payload
    // version stands here and again in the headers below; the two must change together.
    const QVariantMap payload{{QStringLiteral("events"), QVariantList{event.toJsonWithRedactedKeys({})}},
                              {QStringLiteral("notifier"), NightjarNotifier().toDict()},
                              {QStringLiteral("payloadVersion"), QStringLiteral("4.0")}};
    NightjarOptionalError error;
    const std::optional<QByteArray> body = NightjarJSONDataFromObject(payload, &error);
    // Returning here means nothing was queued, so waitUntilSent() does not wait for this event.
    if (!body) {
        nightjarLog(NightjarLogLevel::Error, error ? error->localizedDescription() : QString());
        return;
    }
    m_queue.addOperation(std::make_shared<NightjarPostOperation>(
        *body,
        NightjarHeaders{{QStringLiteral("Nightjar-Internal-Error"), QStringLiteral("nightjar-cocoa")},
                        {QStringLiteral("Nightjar-Payload-Version"), QStringLiteral("4.0")}},
        m_endpoint));
}

// Returns false if posts are still waiting or running when the time is up; they are not cancelled
// by that.
bool NightjarInternalErrorReporter::waitUntilSent(int timeoutMilliseconds)
{
    return m_queue.waitUntilAllOperationsAreFinished(timeoutMilliseconds);
}
