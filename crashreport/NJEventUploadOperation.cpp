/*
 * Delivers one event per operation: load it, filter it, run the onSend callbacks, build the
 * request, post it, then delete the event or prepare a retry. The base class drives this sequence,
 * and the subclasses supply the source and the handling of the stored copy for event files, crash
 * reports and in-memory events. Configuration, notifier, clock and storage are reached through the
 * delegate, which the operation holds as a raw pointer and which must therefore outlive it. The
 * queue learns that an operation has ended through the completion function, so each early exit has
 * to call it.
 */
#include "crashreport/NJEventUploadOperation.h"

#include "crashreport/NJCrashReportFixup.h"
#include "crashreport/NJDemangle.h"
#include "crashreport/NJFileCreationDate.h"
#include "crashreport/NJInternalErrorReporting.h"
#include "crashreport/NJPosixError.h"
#include "crashreport/NJPostJSONData.h"
#include "crashreport/NJSerialQueue.h"
#include "crashreport/NightjarConfiguration.h"
#include "crashreport/NightjarLog.h"
#include "crashreport/NightjarNotifier.h"
#include "crashreport/capture/CaptureEngine.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <typeinfo>

namespace {

constexpr qint64 kMaxStoredAgeSeconds = 5184000; // 60 days

// Tells a file that no longer exists from one that exists but cannot be loaded; the former needs
// neither deletion nor a report.
bool fileIsMissing(const NJError& error)
{
    return error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
}

QString describe(const NJError& error) { return error ? njErrorDescription(*error) : QString(); }

void removeFile(const QString& path)
{
    // Deletion runs on the shared file-system queue, as the uploader's writes and deletions do,
    // and sync() makes the caller wait for it. A file that is already gone counts as deleted.
    NJFileSystemQueue().sync([&path] {
        if (::remove(path.toLocal8Bit().constData()) != 0 && errno != ENOENT)
            njLog(NJLogLevel::Error, njErrorDescription(njPosixError(errno)));
    });
}

ErrorObject uploadError(const QString& description)
{
    return ErrorObject(QStringLiteral("NJEventUploadErrorDomain"), 0,
                       {{ErrorObject::localizedDescriptionKey, description}});
}

} // namespace

void NJEventUploadOperation::start(std::function<void()> finish)
{
    if (!m_delegate) {
        njLog(NJLogLevel::Error, QStringLiteral("Upload operation %1 has no delegate").arg(name()));
        finish();
        return;
    }
    try {
        // Exceptions thrown before the request is built, for instance while loading, end up in the
        // handler below, which still finishes the operation.
        runWithDelegate(*m_delegate, finish);
    } catch (const std::exception& exception) {
        reportException(exception);
        finish();
    }
}

void NJEventUploadOperation::reportException(const std::exception& exception)
{
    // typeid on the reference yields the dynamic type, so a std::runtime_error is reported under
    // its own name although it was caught as std::exception.
    const QString type = njDemangledTypeName(QString::fromLatin1(typeid(exception).name()));
    const QString reason = QString::fromUtf8(exception.what());
    const uintptr_t* addresses = nullptr;
    const int count = talon::recordedThrowStack(&addresses);
    // The addresses are copied into a vector that the lambda owns, so it does not depend on the
    // recorder's buffer. A negative count is treated as an empty stack.
    const std::vector<uintptr_t> stack(addresses, addresses + std::max(count, 0));
    njPerformWithInternalErrorReporter([type, reason, stack](NJInternalErrorReporting& reporter) {
        reporter.reportException(
            type, reason, stack, {},
            QStringLiteral("NJEventUploadOperation -[runWithDelegate:completionHandler:] %1 %2").arg(type, reason));
    });
}

void NJEventUploadOperation::runWithDelegate(NJEventUploadOperationDelegate& delegate,
                                             const std::function<void()>& completion)
{
    const NightjarConfiguration& configuration = delegate.configuration();
    NJError loadError;
    std::optional<NightjarEvent> event = loadEvent(&loadError);
    if (!event) {
        njLog(NJLogLevel::Error,
              QStringLiteral("Failed to load event %1 due to error %2").arg(name(), describe(loadError)));
        // A report that vanished was taken care of elsewhere.
        if (!fileIsMissing(loadError))
            deleteEvent();
        completion();
        return;
    }
    // Both the configuration's current release stage and the one recorded in the event must be
    // enabled; a stored event may come from a run with other settings.
    if (!configuration.shouldSendForReleaseStage() || !event->isReleaseStageEnabled()) {
        njLog(NJLogLevel::Info,
              QStringLiteral("Discarding event %1 because releaseStage not in enabledReleaseStages").arg(name()));
        deleteEvent();
        completion();
        return;
    }
    // The first error alone decides about discarding; classes of further errors in the event are
    // not looked at.
    const QString errorClass = event->errors.empty() ? QString() : event->errors.front().errorClass;
    if (configuration.shouldDiscardErrorClass(errorClass)) {
        njLog(NJLogLevel::Info,
              QStringLiteral("Discarding event %1 because errorClass \"%2\" matches configuration.discardClasses")
                  .arg(name(), errorClass));
        deleteEvent();
        completion();
        return;
    }

    // Snapshot of the event taken just before the first callback runs. It stays empty when there
    // are no callbacks, which spares the extra serialisation.
    std::optional<QVariantMap> preCallbackPayload;
    for (const NightjarConfiguration::OnSendErrorBlock& block : configuration.onSendBlocks()) {
        try {
            if (!preCallbackPayload)
                preCallbackPayload = event->toJsonWithRedactedKeys(configuration.redactedKeys);
            // The first callback to return false ends the upload and deletes the event; later
            // callbacks do not run. A callback that throws does not veto, and the loop goes on
            // with the next one.
            if (!block(*event)) {
                deleteEvent();
                completion();
                return;
            }
        } catch (const std::exception& exception) {
            njLog(NJLogLevel::Error, QStringLiteral("Ignoring exception thrown by onSend callback: %1")
                                         .arg(QString::fromUtf8(exception.what())));
        } catch (...) {
            njLog(NJLogLevel::Error, QStringLiteral("Ignoring exception thrown by onSend callback: unknown exception"));
        }
    }

    QVariantMap retryPayload;
    QByteArray body;
    NJHeaders headers;
    try {
        // Truncation comes after the callbacks, so that strings they add are shortened too. The
        // snapshot was taken earlier and keeps the full strings.
        event->truncateStrings(configuration.maxStringValueLength);
        QVariantMap payload = event->toJsonWithRedactedKeys(configuration.redactedKeys);
        // A payload the callbacks changed is retried as it was before them, so that they run again.
        retryPayload = !preCallbackPayload || *preCallbackPayload == payload ? payload : *preCallbackPayload;
        // A key carried by the event takes precedence over the configured one. The same value goes
        // into the body and the header.
        const QString apiKey = event->apiKey().value_or(configuration.apiKey.value_or(QString()));
        QVariantMap request{{QStringLiteral("apiKey"), apiKey},
                            {QStringLiteral("events"), QVariantList{payload}},
                            {QStringLiteral("notifier"), delegate.notifier().toDict()},
                            {QStringLiteral("payloadVersion"), QStringLiteral("4.0")}};
        headers = {{QStringLiteral("Nightjar-Api-Key"), apiKey},
                   {QStringLiteral("Nightjar-Payload-Version"), QStringLiteral("4.0")},
                   {QStringLiteral("Nightjar-Stacktrace-Types"), event->stacktraceTypes().join(QLatin1Char(','))}};
        const std::optional<QString> url = configuration.notifyURL();
        if (!url) {
            njLog(NJLogLevel::Error, QStringLiteral("Could not upload event %1 because notifyURL was nil").arg(name()));
            // The event is not deleted here, so a stored file stays on disk for a later scan.
            completion();
            return;
        }
        std::optional<QByteArray> data = NJJSONDataFromObject(request);
        if (!data) {
            // An event that cannot be encoded would fail the same way on each attempt, so it is
            // deleted rather than kept.
            deleteEvent();
            completion();
            return;
        }
        if (data->size() > kMaxPayloadBytes) {
            // Asks for enough to get 300 bytes below the limit: a body of 1000250 bytes gives
            // 1000250 - 999700 = 550 bytes to trim. The body is then encoded again from the
            // trimmed event, while retryPayload keeps its breadcrumbs.
            event->trimBreadcrumbs(uint64_t(data->size() - (kMaxPayloadBytes - 300)));
            request.insert(QStringLiteral("events"),
                           QVariantList{event->toJsonWithRedactedKeys(configuration.redactedKeys)});
            data = NJJSONDataFromObject(request);
            if (!data) {
                deleteEvent();
                completion();
                return;
            }
        }
        body = *data;
        // The result arrives in a callback that uses this, so the operation must stay alive until
        // then; completion is captured by copy because the reference parameter may be gone. A
        // failed status leads to a retry, and other outcomes delete the event. Completion comes
        // last, so that whoever waits for it finds the stored copy already dealt with.
        NJPostJSONData(body, headers, *url,
                       [this, retryPayload, size = body.size(), completion](NJDeliveryStatus status, NJError) {
                           if (status == NJDeliveryStatusFailed)
                               prepareForRetry(retryPayload, size);
                           else
                               deleteEvent();
                           completion();
                       });
    } catch (const std::exception& exception) {
        njLog(
            NJLogLevel::Error,
            QStringLiteral("Discarding event %1 due to exception %2").arg(name(), QString::fromUtf8(exception.what())));
        reportException(exception);
        // Building the request threw, and a stored event would run into the same exception on the
        // next scan, so it is not kept.
        deleteEvent();
        completion();
    }
}

std::optional<NightjarEvent> NJEventUploadFileOperation::loadEvent(NJError* error)
{
    const std::optional<QVariantMap> json = NJJSONDictionaryFromFile(m_file, error);
    if (!json)
        return std::nullopt;
    return NightjarEvent::initWithJson(*json);
}

void NJEventUploadFileOperation::prepareForRetry(const QVariantMap&, qsizetype bodySize)
{
    // The size is that of the body actually sent, after trimming. A body of exactly 1000000 bytes
    // still qualifies for a retry.
    if (bodySize > kMaxPayloadBytes) {
        deleteEvent();
        return;
    }
    const std::optional<QDateTime> created = NJFileCreationDate(m_file);
    // The age counts from the file's creation, so repeated attempts do not extend it. A file
    // without a known creation date is kept.
    if (created && created->secsTo(delegate()->now()) > kMaxStoredAgeSeconds)
        deleteEvent();
}

void NJEventUploadFileOperation::deleteEvent() { removeFile(m_file); }

QString NJEventUploadFileOperation::name() const { return QFileInfo(m_file).fileName(); }

NJEventUploadTalonReportOperation::NJEventUploadTalonReportOperation(NJEventUploadOperationDelegate* uploader,
                                                                     QString file)
    : NJEventUploadFileOperation(uploader, std::move(file))
{}

// Reads the raw report, repairs it with NJFixupCrashReport and builds the event. Failures other
// than a missing file are passed to the internal error reporter with a message that narrows down
// the damage, and the caller then deletes the file.
std::optional<NightjarEvent> NJEventUploadTalonReportOperation::loadEvent(NJError* error)
{
    // The local variable hides the accessor of the same name, hence the explicit this.
    QFile file(this->file());
    if (!file.open(QIODevice::ReadOnly)) {
        *error = njPosixError(errno ? errno : EIO);
        if (!fileIsMissing(*error))
            reportBadReport(QStringLiteral("File could not be read"), *error, std::nullopt);
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    const std::optional<QVariantMap> report = NJJSONDictionaryFromData(data, error);
    if (!report) {
        // Valid JSON that is not a dictionary, such as [1], may leave the error unset, so one is
        // supplied for the log and the diagnostics.
        if (!*error)
            *error = uploadError(QStringLiteral("Not a JSON dictionary"));
        // The empty case has to come first, since front() and back() need at least one byte. The
        // text is handed on only if it starts with a brace; a report cut off at {"report":{ is
        // classed as not ending with one.
        if (data.isEmpty())
            reportBadReport(QStringLiteral("File is empty"), *error, std::nullopt);
        else if (data.front() != '{')
            reportBadReport(QStringLiteral("Does not start with \"{\""), *error, std::nullopt);
        else if (data.back() == '}')
            reportBadReport(QStringLiteral("JSON parsing error"), *error, data);
        else
            reportBadReport(QStringLiteral("Does not end with \"}\""), *error, data);
        return std::nullopt;
    }
    std::optional<NightjarEvent> event = NightjarEvent::initWithTalonReport(NJFixupCrashReport(*report));
    if (!event) {
        reportBadReport(QStringLiteral("Invalid JSON payload"), std::nullopt, std::nullopt);
        *error = uploadError(QStringLiteral("Invalid JSON payload"));
        return std::nullopt;
    }
    // The configured type only fills a gap; a type recorded in the report is kept.
    if (!event->app().type)
        event->app().type = delegate()->configuration().appType;
    return event;
}

QStringList NJCrashReportKeysBefore(const QByteArray& data, qsizetype offset)
{
    // The quotes and the colon make whole member names match, so "system" is not found inside
    // "system_atcrash". Cutting {"report":{},"crash":{"thr after the last letter gives report and
    // crash; the unfinished name is left out.
    static const QRegularExpression names(
        QStringLiteral("\"(report|process|system|system_atcrash|binary_images|crash|threads|error|user_atcrash|"
                       "config|metaData|state|breadcrumbs)\":"));
    const QString text = QString::fromUtf8(data.left(offset));
    QStringList keys;
    for (auto match = names.globalMatch(text); match.hasNext();)
        keys.append(match.next().captured(1));
    return keys;
}

// Collects what is known about the file while it still exists, since the caller deletes it
// afterwards. Attributes and dates are added only where they can be obtained.
void NJEventUploadTalonReportOperation::reportBadReport(const QString& message, const NJError& error,
                                                        const std::optional<QByteArray>& data) const
{
    QVariantMap diagnostics{{QStringLiteral("fileName"), name()}};
    if (error)
        diagnostics.insert(QStringLiteral("errorInfo"), NJSanitizeDictionary(error->userInfo()));
    const QFileInfo info(file());
    if (info.exists()) {
        QVariantMap attributes{{QStringLiteral("size"), info.size()}};
        const std::optional<QDateTime> created = NJFileCreationDate(file());
        if (created)
            attributes.insert(QStringLiteral("creationDate"), created->toString(Qt::ISODateWithMs));
        attributes.insert(QStringLiteral("modificationDate"), info.lastModified().toUTC().toString(Qt::ISODateWithMs));
        diagnostics.insert(QStringLiteral("fileAttributes"), attributes);
        // Seconds between creation and last modification: 1500 ms is reported as 1.5.
        if (created)
            diagnostics.insert(QStringLiteral("modificationInterval"),
                               double(created->msecsTo(info.lastModified())) / 1000.0);
    }
    if (data && error && error->domain() == QStringLiteral("NSCocoaErrorDomain") && error->code() == 3840) {
        // A missing index converts to 0, and nothing stands before offset 0, so both cases omit
        // the keys.
        const qsizetype offset = error->userInfo().value(NJJSONErrorIndexKey).toLongLong();
        if (offset != 0)
            diagnostics.insert(QStringLiteral("keys"), NJCrashReportKeysBefore(*data, offset));
    }
    const QString description = error ? njErrorDescription(*error) : QString();
    njPerformWithInternalErrorReporter([message, description, diagnostics](NJInternalErrorReporting& reporter) {
        reporter.reportErrorWithClass(QStringLiteral("Invalid crash report"), message, description, diagnostics);
    });
}

NJEventUploadObjectOperation::NJEventUploadObjectOperation(NJEventUploadOperationDelegate* uploader,
                                                           NightjarEvent event)
    : NJEventUploadOperation(uploader), m_event(std::move(event))
{}

std::optional<NightjarEvent> NJEventUploadObjectOperation::loadEvent(NJError*)
{
    // Symbolication happens here, when the operation runs, and not when the event is queued.
    if (m_event)
        m_event->symbolicateIfNeeded();
    // The event is moved out, so a second call returns nothing.
    return std::exchange(m_event, std::nullopt);
}

void NJEventUploadObjectOperation::prepareForRetry(const QVariantMap& payload, qsizetype bodySize)
{
    // There is no file behind this event, so an oversized one is dropped simply by not storing it.
    if (bodySize <= kMaxPayloadBytes)
        delegate()->storeEventPayload(payload);
}

QString NJEventUploadObjectOperation::name() const { return QStringLiteral("in-memory event"); }
