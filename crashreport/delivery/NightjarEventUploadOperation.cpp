/*
 * Sends one event to the notify URL and decides what becomes of it. start guards runWithDelegate,
 * which loads the event, filters it, runs the onSend callbacks, builds the request and posts it.
 * The subclasses supply the event and settle how it is kept for another try. The file variants
 * read stored JSON or a crash report, and leaving the file in place is the retry; the in-memory
 * variant hands the payload to the delegate. The completion is called after the event's fate is
 * settled.
 */
#include "crashreport/delivery/NightjarEventUploadOperation.h"

#include "crashreport/capture/CaptureEngine.h"
#include "crashreport/delivery/NightjarPostJSONData.h"
#include "crashreport/delivery/NightjarUnwrittenCrashReport.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarNotifier.h"
#include "crashreport/reports/NightjarCrashReportFixup.h"
#include "crashreport/reports/NightjarCutReport.h"
#include "crashreport/reports/NightjarFileCreationDate.h"
#include "crashreport/support/NightjarDemangle.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPosixError.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <typeinfo>

namespace {

bool fileIsMissing(const NightjarOptionalError& error)
{
    return error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
}

QString describe(const NightjarOptionalError& error) { return error ? nightjarErrorDescription(*error) : QString(); }

void removeFile(const QString& path)
{
    // Waiting for the queue is what lets the lambda hold path by reference. A file already gone
    // (ENOENT) is as good as deleted and is not logged.
    NightjarFileSystemQueue().sync([&path] {
        if (::remove(path.toLocal8Bit().constData()) != 0 && errno != ENOENT)
            nightjarLog(NightjarLogLevel::Error, nightjarErrorDescription(nightjarPosixError(errno)));
    });
}

ErrorObject uploadError(const QString& description)
{
    return ErrorObject(QStringLiteral("NJEventUploadErrorDomain"), 0,
                       {{ErrorObject::localizedDescriptionKey, description}});
}

} // namespace

void NightjarEventUploadOperation::start(std::function<void()> finish)
{
    if (!m_delegate) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Upload operation %1 has no delegate").arg(name()));
        finish();
        return;
    }
    try {
        runWithDelegate(*m_delegate, finish);
    } catch (const std::exception& exception) {
        // Standard exceptions from building or posting the request are handled inside
        // runWithDelegate, so this serves earlier ones, such as those from loadEvent. The event is
        // not deleted here.
        reportException(exception);
        finish();
    }
}

void NightjarEventUploadOperation::reportException(const std::exception& exception)
{
    const QString type = nightjarDemangledTypeName(QString::fromLatin1(typeid(exception).name()));
    const QString reason = QString::fromUtf8(exception.what());
    const uintptr_t* addresses = nullptr;
    const int count = nightjar::recordedThrowStack(&addresses);
    // The addresses are copied so that the reporter's lambda can carry them by value. A negative
    // count is taken as 0 and gives an empty stack.
    const std::vector<uintptr_t> stack(addresses, addresses + std::max(count, 0));
    nightjarPerformWithInternalErrorReporter([type, reason, stack](NightjarInternalErrorReporting& reporter) {
        reporter.reportException(
            type, reason, stack, {},
            QStringLiteral("NJEventUploadOperation -[runWithDelegate:completionHandler:] %1 %2").arg(type, reason));
    });
}

void NightjarEventUploadOperation::runWithDelegate(NightjarEventUploadOperationDelegate& delegate,
                                                   const std::function<void()>& completion)
{
    const NightjarConfiguration& configuration = delegate.configuration();
    NightjarOptionalError loadError;
    std::optional<NightjarEvent> event = loadEvent(&loadError);
    if (!event) {
        nightjarLog(NightjarLogLevel::Error,
                    QStringLiteral("Failed to load event %1 due to error %2").arg(name(), describe(loadError)));
        // A report that vanished was taken care of elsewhere.
        if (!fileIsMissing(loadError))
            deleteEvent();
        completion();
        return;
    }
    if (!configuration.shouldSendForReleaseStage() || !event->isReleaseStageEnabled()) {
        nightjarLog(NightjarLogLevel::Info,
                    QStringLiteral("Discarding event %1 because releaseStage not in enabledReleaseStages").arg(name()));
        deleteEvent();
        completion();
        return;
    }
    // Only the first error's class is checked for discarding; an event without errors is tested
    // with an empty string.
    const QString errorClass = event->errors.empty() ? QString() : event->errors.front().errorClass;
    if (configuration.shouldDiscardErrorClass(errorClass)) {
        nightjarLog(NightjarLogLevel::Info,
                    QStringLiteral("Discarding event %1 because errorClass \"%2\" matches configuration.discardClasses")
                        .arg(name(), errorClass));
        deleteEvent();
        completion();
        return;
    }

    // Holds the event as it was before the first callback, taken only if there are callbacks.
    // Without any it stays empty, and the final payload serves for a retry.
    std::optional<QVariantMap> preCallbackPayload;
    for (const NightjarConfiguration::OnSendErrorBlock& block : configuration.onSendBlocks()) {
        try {
            if (!preCallbackPayload)
                preCallbackPayload = event->toJsonWithRedactedKeys(configuration.redactedKeys);
            // The first callback to return false discards the event, and the remaining ones are
            // not asked. One that throws does not veto: the loop goes on, and the event keeps
            // whatever that callback had changed.
            if (!block(*event)) {
                deleteEvent();
                completion();
                return;
            }
        } catch (const std::exception& exception) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Ignoring exception thrown by onSend callback: %1")
                                                     .arg(QString::fromUtf8(exception.what())));
        } catch (...) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("Ignoring exception thrown by onSend callback: unknown exception"));
        }
    }

    QVariantMap retryPayload;
    QByteArray body;
    NightjarHeaders headers;
    try {
        // Truncation follows the callbacks so that strings they added are cut as well. It also
        // follows preCallbackPayload, so a cut string is enough to make the two payloads differ,
        // and then the uncut one is kept for the retry.
        event->truncateStrings(configuration.maxStringValueLength);
        QVariantMap payload = event->toJsonWithRedactedKeys(configuration.redactedKeys);
        // A payload the callbacks changed is retried as it was before them, so that they run again.
        retryPayload = !preCallbackPayload || *preCallbackPayload == payload ? payload : *preCallbackPayload;
        // The event's own key wins over the configuration's; with neither it is an empty string.
        const QString apiKey = event->apiKey().value_or(configuration.apiKey.value_or(QString()));
        QVariantMap request{{QStringLiteral("apiKey"), apiKey},
                            {QStringLiteral("events"), QVariantList{payload}},
                            {QStringLiteral("notifier"), delegate.notifier().toDict()},
                            {QStringLiteral("payloadVersion"), QStringLiteral("4.0")}};
        headers = {{QStringLiteral("Nightjar-Api-Key"), apiKey},
                   {QStringLiteral("Nightjar-Payload-Version"), QStringLiteral("4.0")},
                   {QStringLiteral("Nightjar-Stacktrace-Types"), event->stacktraceTypes().join(QLatin1Char(','))}};
        const std::optional<QString> url = configuration.notifyURL();
        // The event is not deleted here, so one that lies in a file is still there for a later
        // attempt.
        if (!url) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("Could not upload event %1 because notifyURL was nil").arg(name()));
            completion();
            return;
        }
        std::optional<QByteArray> data = NightjarJSONDataFromObject(request);
        if (!data) {
            deleteEvent();
            completion();
            return;
        }
        // The amount to trim is the excess plus 300 bytes of slack: a body 50 bytes over the limit
        // asks for 350. retryPayload was taken earlier and is not trimmed. The new body is not
        // measured again here; its size goes to prepareForRetry, which gives up on one that is
        // still too large.
        if (data->size() > kMaxPayloadBytes) {
            event->trimBreadcrumbs(uint64_t(data->size() - (kMaxPayloadBytes - 300)));
            request.insert(QStringLiteral("events"),
                           QVariantList{event->toJsonWithRedactedKeys(configuration.redactedKeys)});
            data = NightjarJSONDataFromObject(request);
            if (!data) {
                deleteEvent();
                completion();
                return;
            }
        }
        body = *data;
        // The callback uses this, so the operation must stay alive until it has run. Failed is the
        // one status that leads to prepareForRetry; any other deletes the event.
        NightjarPostJSONData(
            body, headers, *url,
            [this, retryPayload, size = body.size(), completion](NightjarDeliveryStatus status, NightjarOptionalError) {
                if (status == NightjarDeliveryStatusFailed)
                    prepareForRetry(retryPayload, size);
                else
                    deleteEvent();
                completion();
            });
    } catch (const std::exception& exception) {
        nightjarLog(
            NightjarLogLevel::Error,
            QStringLiteral("Discarding event %1 due to exception %2").arg(name(), QString::fromUtf8(exception.what())));
        reportException(exception);
        // Deleting keeps an event that throws here from doing so again on a later attempt.
        deleteEvent();
        completion();
    }
}

std::optional<NightjarEvent> NightjarEventUploadFileOperation::loadEvent(NightjarOptionalError* error)
{
    const std::optional<QVariantMap> json = NightjarJSONDictionaryFromFile(m_file, error);
    if (!json)
        return std::nullopt;
    return NightjarEvent::initWithJson(*json);
}

// The payload is not needed, since the file still holds the event as it was loaded. The file is
// deleted if the body was over the limit or its age exceeds kNightjarMaxStoredAgeSeconds; a file
// of exactly that age, or without a known creation date, stays.
void NightjarEventUploadFileOperation::prepareForRetry(const QVariantMap&, qsizetype bodySize)
{
    if (bodySize > kMaxPayloadBytes) {
        deleteEvent();
        return;
    }
    const std::optional<QDateTime> created = NightjarFileCreationDate(m_file);
    if (created && created->secsTo(delegate()->now()) > kNightjarMaxStoredAgeSeconds)
        deleteEvent();
}

void NightjarEventUploadFileOperation::deleteEvent() { removeFile(m_file); }

QString NightjarEventUploadFileOperation::name() const { return QFileInfo(m_file).fileName(); }

NightjarEventUploadCrashReportOperation::NightjarEventUploadCrashReportOperation(
    NightjarEventUploadOperationDelegate* uploader, QString file)
    : NightjarEventUploadFileOperation(uploader, std::move(file))
{}

// An empty result makes runWithDelegate delete the report unless the file was missing, so problems
// are reported from here, while the file's attributes can still be read.
std::optional<NightjarEvent> NightjarEventUploadCrashReportOperation::loadEvent(NightjarOptionalError* error)
{
    QFile file(this->file());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = nightjarPosixError(errno ? errno : EIO);
        if (!fileIsMissing(*error))
            reportBadReport(QStringLiteral("File could not be read"), *error, std::nullopt);
        return std::nullopt;
    }
    const QByteArray data = NightjarWithoutUnfilledRoom(file.readAll());
    std::optional<QVariantMap> report = NightjarJSONDictionaryFromData(data, error);
    if (!report) {
        // Tested before the byte checks below, because front() and back() need at least one byte.
        if (data.isEmpty()) {
            *error = uploadError(QStringLiteral("The crash report is empty"));
            NightjarReportUnwrittenCrashReport(QStringLiteral("nothing reached its file"),
                                               {{QStringLiteral("fileName"), name()}});
            return std::nullopt;
        }
        // Parsing can succeed on something other than an object, such as an array, which leaves no
        // error to pass on.
        if (!*error)
            *error = uploadError(QStringLiteral("The crash report is JSON, but not an object"));
        // Only a report the writer finished is damaged; any other was cut short, also one cut where
        // the writer flushes (after a closing brace), and one of an older writer that put no marker.
        if (data.front() != '{')
            reportBadReport(QStringLiteral("Does not start with \"{\""), *error, std::nullopt);
        else if (NightjarReportHasEndMarker(data))
            reportBadReport(QStringLiteral("JSON parsing error"), *error, data);
        else if ((report = NightjarCutReportNamingItsCrash(data)))
            reportBadReport(data.back() == '}' ? QStringLiteral("Does not end with its end marker")
                                               : QStringLiteral("Does not end with \"}\""),
                            *error, data);
        else
            NightjarReportUnwrittenCrashReport(QStringLiteral("it was cut short before it named the crash"),
                                               {{QStringLiteral("fileName"), name()}});
        // The report is set here only when NightjarCutReportNamingItsCrash recovered one. It has
        // been reported as damaged, yet it goes on to become an event, so the error is cleared.
        if (!report)
            return std::nullopt;
        *error = std::nullopt;
    }
    std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(NightjarFixupCrashReport(*report));
    if (!event) {
        reportBadReport(QStringLiteral("Invalid JSON payload"), std::nullopt, std::nullopt);
        *error = uploadError(QStringLiteral("Invalid JSON payload"));
        return std::nullopt;
    }
    if (!event->app().type)
        event->app().type = delegate()->configuration().appType;
    return event;
}

// Shows how far a damaged report got: the listed names directly followed by a colon in the first
// offset bytes, in order of appearance and with repeats. For {"report":{},"crash":{"error":? with
// the offset at the question mark it gives report, crash, error; nesting makes no difference, and
// other names are skipped.
QStringList NightjarCrashReportKeysBefore(const QByteArray& data, qsizetype offset)
{
    static const QRegularExpression names(
        QStringLiteral("\"(report|process|system|system_atcrash|binary_images|crash|threads|error|user_atcrash|"
                       "config|metaData|state|breadcrumbs)\":"));
    const QString text = QString::fromUtf8(data.left(offset));
    QStringList keys;
    for (auto match = names.globalMatch(text); match.hasNext();)
        keys.append(match.next().captured(1));
    return keys;
}

void NightjarEventUploadCrashReportOperation::reportBadReport(const QString& message,
                                                              const NightjarOptionalError& error,
                                                              const std::optional<QByteArray>& data) const
{
    QVariantMap diagnostics{{QStringLiteral("fileName"), name()}};
    if (error)
        diagnostics.insert(QStringLiteral("errorInfo"), NightjarSanitizeDictionary(error->userInfo()));
    const QFileInfo info(file());
    if (info.exists()) {
        QVariantMap attributes{{QStringLiteral("size"), info.size()}};
        const std::optional<QDateTime> created = NightjarFileCreationDate(file());
        if (created)
            attributes.insert(QStringLiteral("creationDate"), created->toString(Qt::ISODateWithMs));
        attributes.insert(QStringLiteral("modificationDate"), info.lastModified().toUTC().toString(Qt::ISODateWithMs));
        diagnostics.insert(QStringLiteral("fileAttributes"), attributes);
        // Seconds from creation to the last change, so 2500 ms becomes 2.5.
        if (created)
            diagnostics.insert(QStringLiteral("modificationInterval"),
                               double(created->msecsTo(info.lastModified())) / 1000.0);
    }
    // Keys are listed just for parse errors, whose userInfo is read for an index into data. A
    // missing index reads as 0, and at 0 there is nothing before the error to list.
    if (data && error && error->domain() == NightjarJSONSerializationErrorDomain &&
        error->code() == NightjarJSONParseErrorCode) {
        const qsizetype offset = error->userInfo().value(NightjarJSONErrorIndexKey).toLongLong();
        if (offset != 0)
            diagnostics.insert(QStringLiteral("keys"), NightjarCrashReportKeysBefore(*data, offset));
    }
    const QString description = error ? nightjarErrorDescription(*error) : QString();
    // The lambda captures copies, so it depends neither on this operation nor on the file, which
    // may be deleted once loading has failed.
    nightjarPerformWithInternalErrorReporter(
        [message, description, diagnostics](NightjarInternalErrorReporting& reporter) {
            reporter.reportErrorWithClass(QStringLiteral("Invalid crash report"), message, description, diagnostics);
        });
}

NightjarEventUploadObjectOperation::NightjarEventUploadObjectOperation(NightjarEventUploadOperationDelegate* uploader,
                                                                       NightjarEvent event)
    : NightjarEventUploadOperation(uploader), m_event(std::move(event))
{}

std::optional<NightjarEvent> NightjarEventUploadObjectOperation::loadEvent(NightjarOptionalError*)
{
    if (m_event)
        m_event->symbolicateIfNeeded();
    // The event is moved out, so it can be loaded once; a second call returns nullopt.
    return std::exchange(m_event, std::nullopt);
}

// The event was never in a file of its own, so the payload goes to the delegate for storing. If
// the body was over the limit, nothing is stored.
void NightjarEventUploadObjectOperation::prepareForRetry(const QVariantMap& payload, qsizetype bodySize)
{
    if (bodySize <= kMaxPayloadBytes)
        delegate()->storeEventPayload(payload);
}

QString NightjarEventUploadObjectOperation::name() const { return QStringLiteral("in-memory event"); }
