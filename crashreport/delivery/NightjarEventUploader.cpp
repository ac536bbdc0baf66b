/*
 * Queues events for upload one at a time and keeps stored copies for later attempts. Events in
 * memory are queued directly, while a scan on a second queue first clears away recrash reports,
 * lists both folders oldest first, trims the list to maxPersistedEvents() and queues the files not
 * queued yet. Payloads handed to storeEventPayload() become files that a later scan picks up.
 * Callers' threads and the scan queue both work on the folders, so the writes and deletions made
 * here go through the shared file-system queue.
 */
#include "crashreport/delivery/NightjarEventUploader.h"

#include "crashreport/reports/NightjarCutReport.h"
#include "crashreport/reports/NightjarFileCreationDate.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPosixError.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

// Deletes on the file-system queue; the error number, 0 on success.
int deleteFile(const QString& path)
{
    int failure = 0;
    NightjarFileSystemQueue().sync([&] {
        // errno belongs to the thread that ran remove(), so it is copied inside the block and not
        // after sync() returns.
        if (::remove(path.toLocal8Bit().constData()) != 0)
            failure = errno;
    });
    return failure;
}

void logDirectoryError(const QString& path)
{
    // Called when QDir finds no directory at the path. If something exists there all the same, the
    // failure is logged as EACCES, otherwise as ENOENT.
    nightjarLog(NightjarLogLevel::Error,
                nightjarErrorDescription(nightjarPosixError(QFileInfo::exists(path) ? EACCES : ENOENT)));
}

} // namespace

NightjarEventUploader::NightjarEventUploader(const NightjarConfiguration& configuration, NightjarNotifier notifier,
                                             std::shared_ptr<const NightjarFileLocations> locations, Clock clock)
    : m_configuration(configuration), m_notifier(std::move(notifier)), m_locations(std::move(locations)),
      m_clock(std::move(clock))
{}

NightjarEventUploader::~NightjarEventUploader()
{
    m_scanQueue.cancelAllOperations();
    m_uploadQueue.cancelAllOperations();
}

QDateTime NightjarEventUploader::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

// Symbolication comes before serialization so that its results reach the file; it works on the
// caller's own event.
void NightjarEventUploader::storeEvent(NightjarEvent& event)
{
    event.symbolicateIfNeeded();
    storeEventPayload(event.toJsonWithRedactedKeys(m_configuration.redactedKeys));
}

void NightjarEventUploader::storeEventPayload(const QVariantMap& payload)
{
    bool stored = false;
    NightjarOptionalError error;
    NightjarFileSystemQueue().sync([&] {
        // A fresh UUID per payload keeps two stored events from sharing a file name.
        const QString path = m_locations->events() + QLatin1Char('/') +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
        stored = NightjarJSONWriteToFileAtomically(payload, path, &error);
    });
    if (!stored) {
        nightjarLog(NightjarLogLevel::Error,
                    QStringLiteral("Error encountered while saving event payload for retry: %1")
                        .arg(error ? nightjarErrorDescription(*error) : QString()));
        return;
    }
    // Trimmed after the new file is written, so that file counts towards the limit too. This stays
    // outside the block above because deleteFile() enters the file-system queue itself.
    std::vector<StoredFile> files = sortedFiles();
    deleteExcessFiles(files);
}

void NightjarEventUploader::uploadEvent(NightjarEvent event, std::function<void()> completion)
{
    const size_t outstanding = m_uploadQueue.operationCount();
    // The count includes the running upload. With a limit of 3, one running and two waiting
    // uploads make 3, so a further event is dropped without being stored. Its completion still
    // runs, at once and on the caller's thread.
    if (outstanding >= m_configuration.maxPersistedEvents()) {
        nightjarLog(NightjarLogLevel::Warn,
                    QStringLiteral("Dropping notification, %1 outstanding requests").arg(outstanding));
        if (completion)
            completion();
        return;
    }
    auto operation = std::make_shared<NightjarEventUploadObjectOperation>(this, std::move(event));
    operation->completionBlock = std::move(completion);
    m_uploadQueue.addOperation(std::move(operation));
}

// Neither the limit of uploadEvent() nor isQueued() is consulted here, so two calls with the same
// path queue two uploads.
void NightjarEventUploader::uploadCrashReportWithFile(const QString& path, std::function<void()> completion)
{
    auto operation = std::make_shared<NightjarEventUploadCrashReportOperation>(this, path);
    operation->completionBlock = std::move(completion);
    m_uploadQueue.addOperation(std::move(operation));
}

// One scan may run while another waits. A third request adds nothing, since the waiting scan lists
// the folders only when it starts.
void NightjarEventUploader::uploadStoredEvents()
{
    // A scan that still waits will see the newest files.
    if (m_scanQueue.operationCount() < 2)
        m_scanQueue.addOperation(std::make_shared<NightjarBlockOperation>([this] { scan(); }));
}

void NightjarEventUploader::uploadStoredEventsAfterDelay(double seconds)
{
    // A single-shot timer fires through the event loop of the thread that creates it, so it is
    // created on the scan queue's thread; the caller's thread may have no event loop. A delay of
    // 1.5 seconds becomes 1500 ms.
    m_scanQueue.post([this, seconds] { QTimer::singleShot(int(seconds * 1000), [this] { uploadStoredEvents(); }); });
}

// Works on the caller's thread without a scan. When no file is stored, or the last one is already
// queued, completion runs immediately and does not wait for that queued upload.
void NightjarEventUploader::uploadLatestStoredEvent(std::function<void()> completion)
{
    processRecrashReports();
    const std::vector<StoredFile> files = sortedFiles();
    if (!files.empty() && !isQueued(files.back().path)) {
        std::shared_ptr<NightjarEventUploadFileOperation> operation = operationForFile(files.back().path);
        operation->completionBlock = std::move(completion);
        m_uploadQueue.addOperation(std::move(operation));
        return;
    }
    nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Could not find a stored event to upload"));
    if (completion)
        completion();
}

bool NightjarEventUploader::waitUntilIdle(int timeoutMilliseconds)
{
    // Scans are awaited first because they add uploads. The timeout applies to each wait
    // separately, so the default of 30000 ms can add up to 60 seconds.
    return m_scanQueue.waitUntilAllOperationsAreFinished(timeoutMilliseconds) &&
           m_uploadQueue.waitUntilAllOperationsAreFinished(timeoutMilliseconds);
}

void NightjarEventUploader::scan()
{
    // Must come before sortedFiles(), whose "*.json" filter would also match the recrash reports
    // and queue them as ordinary crash reports.
    processRecrashReports();
    std::vector<StoredFile> files = sortedFiles();
    deleteExcessFiles(files);
    for (const StoredFile& file : files) {
        if (!isQueued(file.path))
            m_uploadQueue.addOperation(operationForFile(file.path));
    }
}

void NightjarEventUploader::processRecrashReports()
{
    const QString folder = m_locations->crashReports();
    const QDir directory(folder);
    if (!directory.exists()) {
        logDirectoryError(folder);
        return;
    }
    bool reported = false;
    for (const QString& name : directory.entryList({QStringLiteral("RecrashReport-*.json")}, QDir::Files)) {
        const QString path = directory.filePath(name);
        // At most one recrash is reported per pass: the first file that parses. The others are
        // deleted like it, and an unreadable file leaves the chance to the next one.
        if (!reported) {
            if (const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(path)) {
                reported = true;
                const QVariantMap recrash = *report;
                nightjarPerformWithInternalErrorReporter(
                    [recrash](NightjarInternalErrorReporting& reporter) { reporter.reportRecrash(recrash); });
            }
        }
        if (const int failure = deleteFile(path))
            nightjarLog(NightjarLogLevel::Error, nightjarErrorDescription(nightjarPosixError(failure)));
        // The twin is the report that was being written when the handler crashed:
        // RecrashReport-7.json leads to CrashReport-7.json.
        QString crashName = name;
        crashName.replace(QStringLiteral("RecrashReport-"), QStringLiteral("CrashReport-"));
        const QString crashPath = directory.filePath(crashName);
        // The crash inside the handler cut its report short: the upload completes and sends what
        // names the crash.
        QFile twin(crashPath);
        const QByteArray data =
            twin.open(QIODevice::ReadOnly) ? NightjarWithoutUnfilledRoom(twin.readAll()) : QByteArray();
        if (!NightjarJSONDictionaryFromData(data) && !NightjarCutReportNamingItsCrash(data)) {
            nightjarLog(NightjarLogLevel::Info, QStringLiteral("Deleting unparsable %1").arg(crashName));
            const int failure = deleteFile(crashPath);
            // A missing twin has nothing left to delete, so ENOENT is not logged.
            if (failure && failure != ENOENT)
                nightjarLog(NightjarLogLevel::Error, nightjarErrorDescription(nightjarPosixError(failure)));
        }
    }
}

// Lists both folders, oldest first: deleteExcessFiles() takes from the front and
// uploadLatestStoredEvent() from the back. A missing folder is logged and skipped, so the other
// one still counts.
std::vector<NightjarEventUploader::StoredFile> NightjarEventUploader::sortedFiles() const
{
    std::vector<StoredFile> files;
    for (const QString& folder : {m_locations->events(), m_locations->crashReports()}) {
        const QDir directory(folder);
        if (!directory.exists()) {
            logDirectoryError(folder);
            continue;
        }
        for (const QString& name : directory.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            if (name.endsWith(QStringLiteral("-CrashState.json")))
                continue;
            const QString path = directory.filePath(name);
            files.push_back({path, NightjarFileCreationDate(path)});
        }
    }
    // Undated files sort after dated ones.
    std::stable_sort(files.begin(), files.end(), [](const StoredFile& a, const StoredFile& b) {
        // A undated, B from 10:00 and C from 09:00 become C, B, A. Two undated files compare as
        // equal and keep their listing order.
        if (a.created && b.created)
            return *a.created < *b.created;
        return a.created.has_value() && !b.created.has_value();
    });
    return files;
}

// Shortens the caller's list along with the folder, so scan() does not queue files deleted here.
// With a limit of 2 and files C, B, A, the oldest, C, goes.
void NightjarEventUploader::deleteExcessFiles(std::vector<StoredFile>& files) const
{
    while (files.size() > m_configuration.maxPersistedEvents()) {
        if (const int failure = deleteFile(files.front().path)) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Error while deleting file: %1")
                                                     .arg(nightjarErrorDescription(nightjarPosixError(failure))));
        }
        // Leaves the list even if the deletion failed; otherwise the loop would retry the same
        // file without end.
        files.erase(files.begin());
    }
}

bool NightjarEventUploader::isQueued(const QString& path) const
{
    for (const std::shared_ptr<NightjarOperation>& operation : m_uploadQueue.operations()) {
        // Crash report operations derive from the file operation and match as well. Events
        // uploaded from memory have no file and are passed over.
        const auto* fileOperation = dynamic_cast<const NightjarEventUploadFileOperation*>(operation.get());
        if (fileOperation && fileOperation->file() == path)
            return true;
    }
    return false;
}

std::shared_ptr<NightjarEventUploadFileOperation> NightjarEventUploader::operationForFile(const QString& path)
{
    // The choice rests on the parent folder: a path directly inside the crash report folder needs
    // conversion into an event, while any other path is read as a stored event.
    if (QFileInfo(path).absolutePath() == QFileInfo(m_locations->crashReports()).absoluteFilePath())
        return std::make_shared<NightjarEventUploadCrashReportOperation>(this, path);
    return std::make_shared<NightjarEventUploadFileOperation>(this, path);
}
