/*
 * Keeps undelivered events on disk and feeds them to an upload queue. New events go straight to
 * that queue, and a failed one comes back through storeEventPayload to be written as a file. Scans
 * run on a queue of their own: they clear up recrash reports, list both folders by age, delete
 * what exceeds the configured limit and queue the files that are not queued yet. Operations and
 * scans hold a raw pointer to the uploader, which must outlive them.
 */
#include "crashreport/NJEventUploader.h"

#include "crashreport/NJFileCreationDate.h"
#include "crashreport/NJFileLocations.h"
#include "crashreport/NJInternalErrorReporting.h"
#include "crashreport/NJPosixError.h"
#include "crashreport/NJSerialQueue.h"
#include "crashreport/NightjarLog.h"

#include <QDir>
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
    NJFileSystemQueue().sync([&] {
        if (::remove(path.toLocal8Bit().constData()) != 0)
            failure = errno;
    });
    return failure;
}

void logDirectoryError(const QString& path)
{
    // Called when a folder cannot be used: if something exists at the path the error is EACCES,
    // otherwise ENOENT.
    njLog(NJLogLevel::Error, njErrorDescription(njPosixError(QFileInfo::exists(path) ? EACCES : ENOENT)));
}

} // namespace

NJEventUploader::NJEventUploader(const NightjarConfiguration& configuration, NightjarNotifier notifier,
                                 std::shared_ptr<const NJFileLocations> locations, Clock clock)
    : m_configuration(configuration), m_notifier(std::move(notifier)), m_locations(std::move(locations)),
      m_clock(std::move(clock))
{}

NJEventUploader::~NJEventUploader()
{
    // Scans are cancelled first because a scan adds operations to the upload queue.
    m_scanQueue.cancelAllOperations();
    m_uploadQueue.cancelAllOperations();
}

// An injected clock replaces the system time, which lets the age limit for stored files be checked
// against a chosen date.
QDateTime NJEventUploader::now() const { return m_clock ? m_clock() : QDateTime::currentDateTimeUtc(); }

void NJEventUploader::storeEvent(NightjarEvent& event)
{
    // Symbols are resolved before serialisation, so the stored file already contains them.
    event.symbolicateIfNeeded();
    storeEventPayload(event.toJsonWithRedactedKeys(m_configuration.redactedKeys));
}

void NJEventUploader::storeEventPayload(const QVariantMap& payload)
{
    bool stored = false;
    NJError error;
    NJFileSystemQueue().sync([&] {
        // The random UUID keeps events from overwriting one another, and the .json suffix is what
        // sortedFiles looks for. The atomic write keeps a scan from reading a half-written file.
        const QString path = m_locations->events() + QLatin1Char('/') +
                             QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".json");
        stored = NJJSONWriteToFileAtomically(payload, path, &error);
    });
    if (!stored) {
        njLog(NJLogLevel::Error, QStringLiteral("Error encountered while saving event payload for retry: %1")
                                     .arg(error ? njErrorDescription(*error) : QString()));
        return;
    }
    // The folders are listed again so that the new file counts towards the limit; the oldest files
    // make room for it.
    std::vector<StoredFile> files = sortedFiles();
    deleteExcessFiles(files);
}

void NJEventUploader::uploadEvent(NightjarEvent event, std::function<void()> completion)
{
    const size_t outstanding = m_uploadQueue.operationCount();
    // The limit for stored files also bounds the queue: with a limit of 32 and 32 operations
    // outstanding, the next event is dropped without being stored. Its completion still runs.
    if (outstanding >= m_configuration.maxPersistedEvents()) {
        njLog(NJLogLevel::Warn, QStringLiteral("Dropping notification, %1 outstanding requests").arg(outstanding));
        if (completion)
            completion();
        return;
    }
    auto operation = std::make_shared<NJEventUploadObjectOperation>(this, std::move(event));
    // Set before the operation is queued, since it may start, and even finish, as soon as it is
    // added.
    operation->completionBlock = std::move(completion);
    m_uploadQueue.addOperation(std::move(operation));
}

void NJEventUploader::uploadTalonReportWithFile(const QString& path, std::function<void()> completion)
{
    auto operation = std::make_shared<NJEventUploadTalonReportOperation>(this, path);
    operation->completionBlock = std::move(completion);
    m_uploadQueue.addOperation(std::move(operation));
}

void NJEventUploader::uploadStoredEvents()
{
    // A scan that still waits will see the newest files.
    if (m_scanQueue.operationCount() < 2)
        m_scanQueue.addOperation(std::make_shared<NJBlockOperation>([this] { scan(); }));
}

void NJEventUploader::uploadStoredEventsAfterDelay(double seconds)
{
    // QTimer::singleShot fires in the thread that starts it and needs an event loop there, so the
    // timer is started from the scan queue and not from the caller's thread. The delay is cut to
    // whole milliseconds: 0.5 becomes 500.
    m_scanQueue.post([this, seconds] { QTimer::singleShot(int(seconds * 1000), [this] { uploadStoredEvents(); }); });
}

void NJEventUploader::uploadLatestStoredEvent(std::function<void()> completion)
{
    processRecrashReports();
    const std::vector<StoredFile> files = sortedFiles();
    // The list runs from oldest to newest, so back() is the latest. If that file is already queued
    // it is not added twice, and completion runs at once without waiting for that upload.
    if (!files.empty() && !isQueued(files.back().path)) {
        std::shared_ptr<NJEventUploadFileOperation> operation = operationForFile(files.back().path);
        operation->completionBlock = std::move(completion);
        m_uploadQueue.addOperation(std::move(operation));
        return;
    }
    njLog(NJLogLevel::Warn, QStringLiteral("Could not find a stored event to upload"));
    if (completion)
        completion();
}

bool NJEventUploader::waitUntilIdle(int timeoutMilliseconds)
{
    // Scans are awaited first because they add uploads. The timeout applies to each queue in turn,
    // so 500 can mean a wait of up to 1000 ms.
    return m_scanQueue.waitUntilAllOperationsAreFinished(timeoutMilliseconds) &&
           m_uploadQueue.waitUntilAllOperationsAreFinished(timeoutMilliseconds);
}

// The order matters: recrash handling may delete unparsable crash reports, which then no longer
// appear in the list, and trimming before queueing keeps excess files from being uploaded.
void NJEventUploader::scan()
{
    processRecrashReports();
    std::vector<StoredFile> files = sortedFiles();
    deleteExcessFiles(files);
    for (const StoredFile& file : files) {
        if (!isQueued(file.path))
            m_uploadQueue.addOperation(operationForFile(file.path));
    }
}

// Handles the reports about a crash inside the crash handler. The first readable one is reported
// per call, and the rest are deleted unreported.
void NJEventUploader::processRecrashReports()
{
    const QString folder = m_locations->talonReports();
    const QDir directory(folder);
    if (!directory.exists()) {
        logDirectoryError(folder);
        return;
    }
    bool reported = false;
    for (const QString& name : directory.entryList({QStringLiteral("RecrashReport-*.json")}, QDir::Files)) {
        const QString path = directory.filePath(name);
        if (!reported) {
            if (const std::optional<QVariantMap> report = NJJSONDictionaryFromFile(path)) {
                reported = true;
                const QVariantMap recrash = *report;
                njPerformWithInternalErrorReporter(
                    [recrash](NJInternalErrorReporting& reporter) { reporter.reportRecrash(recrash); });
            }
        }
        // Removed whether or not it was readable; otherwise sortedFiles would pick it up as a
        // crash report.
        if (const int failure = deleteFile(path))
            njLog(NJLogLevel::Error, njErrorDescription(njPosixError(failure)));
        QString crashName = name;
        // RecrashReport-A.json belongs to CrashReport-A.json, which may be incomplete because
        // writing it was interrupted. It is kept only if it parses.
        crashName.replace(QStringLiteral("RecrashReport-"), QStringLiteral("CrashReport-"));
        const QString crashPath = directory.filePath(crashName);
        if (!NJJSONDictionaryFromFile(crashPath)) {
            njLog(NJLogLevel::Info, QStringLiteral("Deleting unparsable %1").arg(crashName));
            const int failure = deleteFile(crashPath);
            // The counterpart may not exist at all, which also makes the parse fail, so ENOENT is
            // not logged.
            if (failure && failure != ENOENT)
                njLog(NJLogLevel::Error, njErrorDescription(njPosixError(failure)));
        }
    }
}

std::vector<NJEventUploader::StoredFile> NJEventUploader::sortedFiles() const
{
    std::vector<StoredFile> files;
    for (const QString& folder : {m_locations->events(), m_locations->talonReports()}) {
        const QDir directory(folder);
        if (!directory.exists()) {
            logDirectoryError(folder);
            continue;
        }
        for (const QString& name : directory.entryList({QStringLiteral("*.json")}, QDir::Files)) {
            // These files match *.json as well but are not events; they must neither be uploaded
            // nor count towards the limit.
            if (name.endsWith(QStringLiteral("-CrashState.json")))
                continue;
            const QString path = directory.filePath(name);
            files.push_back({path, NJFileCreationDate(path)});
        }
    }
    // Undated files sort after dated ones.
    std::stable_sort(files.begin(), files.end(), [](const StoredFile& a, const StoredFile& b) {
        // Two undated files compare as equal and keep their listing order. Undated files at the
        // end are the last to be trimmed and the first choice of uploadLatestStoredEvent.
        if (a.created && b.created)
            return *a.created < *b.created;
        return a.created.has_value() && !b.created.has_value();
    });
    return files;
}

// Expects the order of sortedFiles, oldest first: with five files and a limit of three, the first
// two go.
void NJEventUploader::deleteExcessFiles(std::vector<StoredFile>& files) const
{
    while (files.size() > m_configuration.maxPersistedEvents()) {
        if (const int failure = deleteFile(files.front().path)) {
            njLog(NJLogLevel::Error,
                  QStringLiteral("Error while deleting file: %1").arg(njErrorDescription(njPosixError(failure))));
        }
        // The entry is dropped even if the deletion failed, otherwise the loop would not end.
        files.erase(files.begin());
    }
}

bool NJEventUploader::isQueued(const QString& path) const
{
    // In-memory events have no file and fail the cast. Paths are compared as text, so they must be
    // spelled the way sortedFiles builds them.
    for (const std::shared_ptr<NJOperation>& operation : m_uploadQueue.operations()) {
        const auto* fileOperation = dynamic_cast<const NJEventUploadFileOperation*>(operation.get());
        if (fileOperation && fileOperation->file() == path)
            return true;
    }
    return false;
}

std::shared_ptr<NJEventUploadFileOperation> NJEventUploader::operationForFile(const QString& path)
{
    // The folder decides how a file is read: crash reports need conversion, stored events do not.
    // Both sides are made absolute so that a relative folder setting still matches.
    if (QFileInfo(path).absolutePath() == QFileInfo(m_locations->talonReports()).absoluteFilePath())
        return std::make_shared<NJEventUploadTalonReportOperation>(this, path);
    return std::make_shared<NJEventUploadFileOperation>(this, path);
}
