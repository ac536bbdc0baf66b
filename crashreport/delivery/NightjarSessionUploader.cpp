/*
 * Delivers sessions and keeps on disk those whose sending failed. A new session goes from
 * uploadSession to sendSession on the uploader's thread; a failed send is stored as a file, while
 * a delivered one starts a pass over the stored files. That pass drops files that are too old or
 * unreadable and sends the others, but its own successes start no further pass. One mutex guards
 * the count of sends in flight and the set of active paths, and each raise of the count needs one
 * matching end().
 */
#include "crashreport/delivery/NightjarSessionUploader.h"

#include "crashreport/reports/NightjarFileCreationDate.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <QDir>

#include <algorithm>
#include <cstdio>

namespace {

// Deletion goes through the same file queue as the write in storeSession. The result is not
// checked, so a file that is already gone is passed over.
void deleteSessionFile(const QString& path)
{
    NightjarFileSystemQueue().sync([&path] { ::remove(path.toLocal8Bit().constData()); });
}

} // namespace

NightjarSessionUploader::NightjarSessionUploader(const NightjarConfiguration& configuration, NightjarNotifier notifier,
                                                 std::shared_ptr<const NightjarFileLocations> locations, Clock clock)
    : m_configuration(configuration), m_notifier(std::move(notifier)), m_locations(std::move(locations)),
      m_clock(std::move(clock))
{}

void NightjarSessionUploader::begin()
{
    std::lock_guard lock(m_mutex);
    ++m_sending;
}

void NightjarSessionUploader::end()
{
    std::lock_guard lock(m_mutex);
    if (--m_sending == 0)
        m_idle.notify_all();
}

// Call it from a thread other than the uploader's: sends finish there, so waiting on it would
// block the very work being waited for.
bool NightjarSessionUploader::waitUntilIdle(int timeoutMilliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [this] { return m_sending == 0; });
}

void NightjarSessionUploader::uploadSession(const NightjarSession& session)
{
    // Counted before the block is posted, so a wait that begins right after this call already sees
    // the send.
    begin();
    m_thread.post([this, session] {
        sendSession(session, [this, session](NightjarDeliveryStatus status) {
            // An undeliverable session is dropped: it is not stored, and it starts no pass over
            // the stored files.
            if (status == NightjarDeliveryStatusFailed)
                storeSession(session);
            else if (status == NightjarDeliveryStatusDelivered)
                processStoredSessions();
            // Comes last so that the count covers the storing and any sends started above, and
            // does not touch zero in between.
            end();
        });
    });
}

// A missing key, a missing endpoint or a failed encoding calls the completion before this method
// returns; the POST calls it later from the event loop.
void NightjarSessionUploader::sendSession(const NightjarSession& session,
                                          std::function<void(NightjarDeliveryStatus)> completion)
{
    const std::optional<QString> apiKey = m_configuration.apiKey;
    if (!apiKey || apiKey->isEmpty()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Cannot send session because no apiKey is configured."));
        completion(NightjarDeliveryStatusUndeliverable);
        return;
    }
    const std::optional<QString> url = m_configuration.sessionURL();
    if (!url) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Cannot send session because no endpoint is configured."));
        completion(NightjarDeliveryStatusUndeliverable);
        return;
    }
    // The counts travel with events, not here.
    const QVariantMap body{{QStringLiteral("app"), session.app.toDict()},
                           {QStringLiteral("device"), session.device.toDictionary()},
                           {QStringLiteral("notifier"), m_notifier.toDict()},
                           {QStringLiteral("sessions"),
                            QVariantList{QVariantMap{{QStringLiteral("id"), session.id},
                                                     {QStringLiteral("startedAt"),
                                                      NightjarRFC3339DateTool::stringFromDate(session.startedAt)},
                                                     {QStringLiteral("user"), session.user.toJson()}}}}};
    const std::optional<QByteArray> data = NightjarJSONDataFromObject(body);
    if (!data) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Failed to encode session %1").arg(session.id));
        completion(NightjarDeliveryStatusUndeliverable);
        return;
    }
    // The session is a reference that may be gone when the answer arrives, so the handler gets its
    // own copy of the id.
    const QString id = session.id;
    NightjarPostJSONData(*data,
                         {{QStringLiteral("Nightjar-Api-Key"), *apiKey},
                          {QStringLiteral("Nightjar-Payload-Version"), QStringLiteral("1.0")}},
                         *url, [id, completion](NightjarDeliveryStatus status, NightjarOptionalError error) {
                             if (status == NightjarDeliveryStatusDelivered) {
                                 nightjarLog(NightjarLogLevel::Info, QStringLiteral("Sent session %1").arg(id));
                             } else {
                                 nightjarLog(NightjarLogLevel::Warn,
                                             QStringLiteral("Failed to send sessions: %1")
                                                 .arg(error ? nightjarErrorDescription(*error) : QString()));
                             }
                             completion(status);
                         });
}

// The file is named after the session id, so storing the same session again writes to the same
// path. Pruning waits for the write, as a failed one adds no file.
void NightjarSessionUploader::storeSession(const NightjarSession& session)
{
    const QString path = m_locations->sessions() + QLatin1Char('/') + session.id + QStringLiteral(".json");
    bool stored = false;
    NightjarFileSystemQueue().sync([&] { stored = NightjarJSONWriteToFileAtomically(session.toJson(), path); });
    if (stored)
        pruneSessionFiles();
}

// With five files and a limit of three, the two oldest are deleted and the loop stops at three. A
// limit of zero also removes the session just stored.
void NightjarSessionUploader::pruneSessionFiles()
{
    std::vector<SessionFile> files = sortedSessionFiles();
    while (files.size() > m_configuration.maxPersistedSessions()) {
        deleteSessionFile(files.front().path);
        files.erase(files.begin());
    }
}

std::vector<NightjarSessionUploader::SessionFile> NightjarSessionUploader::sortedSessionFiles() const
{
    std::vector<SessionFile> files;
    const QDir directory(m_locations->sessions());
    for (const QString& name : directory.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const QString path = directory.filePath(name);
        if (const std::optional<QDateTime> created = NightjarFileCreationDate(path))
            files.push_back({path, *created});
        else
            deleteSessionFile(path);
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const SessionFile& a, const SessionFile& b) { return a.created < b.created; });
    return files;
}

void NightjarSessionUploader::processStoredSessions()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    for (const SessionFile& file : sortedSessionFiles()) {
        // A file exactly at the maximum age is still sent, and one dated later than now has a
        // negative age and is kept as well.
        if (file.created.secsTo(now) > kNightjarMaxStoredAgeSeconds) {
            deleteSessionFile(file.path);
            continue;
        }
        const std::optional<QVariantMap> json = NightjarJSONDictionaryFromFile(file.path);
        const std::optional<NightjarSession> session = json ? NightjarSession::fromJson(*json) : std::nullopt;
        if (!session) {
            deleteSessionFile(file.path);
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_activeIds.contains(file.path))
                continue;
            // The path is claimed and the send counted under one lock. Calling begin() here would
            // lock the same non-recursive mutex twice.
            m_activeIds.insert(file.path);
            ++m_sending;
        }
        // The loop variable refers to an element of a temporary list, so the posted block needs
        // its own copies.
        const QString path = file.path;
        m_thread.post([this, path, session = *session] {
            sendSession(session, [this, path](NightjarDeliveryStatus status) {
                // A failed send leaves the file for a later pass. Deletion comes before the path
                // is released, otherwise a pass in between could find the file and send it again.
                if (status != NightjarDeliveryStatusFailed)
                    deleteSessionFile(path);
                {
                    std::lock_guard lock(m_mutex);
                    m_activeIds.remove(path);
                }
                // Stays outside the scope above because end() locks the mutex itself.
                end();
            });
        });
    }
}
