#include "crashreport/NJSessionUploader.h"

#include "crashreport/NJFileCreationDate.h"
#include "crashreport/NJFileLocations.h"
#include "crashreport/NJInternalErrorReporting.h"
#include "crashreport/NJJSON.h"
#include "crashreport/NJSerialQueue.h"
#include "crashreport/NJ_RFC3339DateTool.h"
#include "crashreport/NightjarLog.h"

#include <QDir>

#include <algorithm>
#include <cstdio>

namespace {

constexpr qint64 kMaxStoredAgeSeconds = 5184000; // 60 days

void deleteFile(const QString& path)
{
    NJFileSystemQueue().sync([&path] { ::remove(path.toLocal8Bit().constData()); });
}

} // namespace

NJSessionUploader::NJSessionUploader(const NightjarConfiguration& configuration, NightjarNotifier notifier,
                                     std::shared_ptr<const NJFileLocations> locations, Clock clock)
    : m_configuration(configuration), m_notifier(std::move(notifier)), m_locations(std::move(locations)),
      m_clock(std::move(clock))
{}

void NJSessionUploader::begin()
{
    std::lock_guard lock(m_mutex);
    ++m_sending;
}

void NJSessionUploader::end()
{
    std::lock_guard lock(m_mutex);
    if (--m_sending == 0)
        m_idle.notify_all();
}

bool NJSessionUploader::waitUntilIdle(int timeoutMilliseconds)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds), [this] { return m_sending == 0; });
}

void NJSessionUploader::uploadSession(const NightjarSession& session)
{
    begin();
    m_thread.post([this, session] {
        sendSession(session, [this, session](NJDeliveryStatus status) {
            if (status == NJDeliveryStatusFailed)
                storeSession(session);
            else if (status == NJDeliveryStatusDelivered)
                processStoredSessions();
            end();
        });
    });
}

void NJSessionUploader::sendSession(const NightjarSession& session, std::function<void(NJDeliveryStatus)> completion)
{
    const std::optional<QString> apiKey = m_configuration.apiKey;
    if (!apiKey || apiKey->isEmpty()) {
        njLog(NJLogLevel::Error, QStringLiteral("Cannot send session because no apiKey is configured."));
        completion(NJDeliveryStatusUndeliverable);
        return;
    }
    const std::optional<QString> url = m_configuration.sessionURL();
    if (!url) {
        njLog(NJLogLevel::Error, QStringLiteral("Cannot send session because no endpoint is configured."));
        completion(NJDeliveryStatusUndeliverable);
        return;
    }
    // The counts travel with events, not here.
    const QVariantMap body{
        {QStringLiteral("app"), session.app.toDict()},
        {QStringLiteral("device"), session.device.toDictionary()},
        {QStringLiteral("notifier"), m_notifier.toDict()},
        {QStringLiteral("sessions"),
         QVariantList{QVariantMap{{QStringLiteral("id"), session.id},
                                  {QStringLiteral("startedAt"), NJ_RFC3339DateTool::stringFromDate(session.startedAt)},
                                  {QStringLiteral("user"), session.user.toJson()}}}}};
    const std::optional<QByteArray> data = NJJSONDataFromObject(body);
    if (!data) {
        njLog(NJLogLevel::Error, QStringLiteral("Failed to encode session %1").arg(session.id));
        completion(NJDeliveryStatusUndeliverable);
        return;
    }
    const QString id = session.id;
    NJPostJSONData(
        *data,
        {{QStringLiteral("Nightjar-Api-Key"), *apiKey},
         {QStringLiteral("Nightjar-Payload-Version"), QStringLiteral("1.0")}},
        *url, [id, completion](NJDeliveryStatus status, NJError error) {
            if (status == NJDeliveryStatusDelivered) {
                njLog(NJLogLevel::Info, QStringLiteral("Sent session %1").arg(id));
            } else {
                njLog(
                    NJLogLevel::Warn,
                    QStringLiteral("Failed to send sessions: %1").arg(error ? njErrorDescription(*error) : QString()));
            }
            completion(status);
        });
}

void NJSessionUploader::storeSession(const NightjarSession& session)
{
    const QString path = m_locations->sessions() + QLatin1Char('/') + session.id + QStringLiteral(".json");
    bool stored = false;
    NJFileSystemQueue().sync([&] { stored = NJJSONWriteToFileAtomically(session.toJson(), path); });
    if (stored)
        pruneSessionFiles();
}

void NJSessionUploader::pruneSessionFiles()
{
    std::vector<SessionFile> files = sortedSessionFiles();
    while (files.size() > m_configuration.maxPersistedSessions()) {
        deleteFile(files.front().path);
        files.erase(files.begin());
    }
}

std::vector<NJSessionUploader::SessionFile> NJSessionUploader::sortedSessionFiles() const
{
    std::vector<SessionFile> files;
    const QDir directory(m_locations->sessions());
    for (const QString& name : directory.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        const QString path = directory.filePath(name);
        if (const std::optional<QDateTime> created = NJFileCreationDate(path))
            files.push_back({path, *created});
        else
            deleteFile(path);
    }
    std::stable_sort(files.begin(), files.end(),
                     [](const SessionFile& a, const SessionFile& b) { return a.created < b.created; });
    return files;
}

void NJSessionUploader::processStoredSessions()
{
    const QDateTime now = m_clock ? m_clock() : QDateTime::currentDateTimeUtc();
    for (const SessionFile& file : sortedSessionFiles()) {
        if (file.created.secsTo(now) > kMaxStoredAgeSeconds) {
            deleteFile(file.path);
            continue;
        }
        const std::optional<QVariantMap> json = NJJSONDictionaryFromFile(file.path);
        const std::optional<NightjarSession> session = json ? NightjarSession::fromJson(*json) : std::nullopt;
        if (!session) {
            deleteFile(file.path);
            continue;
        }
        {
            std::lock_guard lock(m_mutex);
            if (m_activeIds.contains(file.path))
                continue;
            m_activeIds.insert(file.path);
            ++m_sending;
        }
        const QString path = file.path;
        m_thread.post([this, path, session = *session] {
            sendSession(session, [this, path](NJDeliveryStatus status) {
                if (status != NJDeliveryStatusFailed)
                    deleteFile(path);
                {
                    std::lock_guard lock(m_mutex);
                    m_activeIds.remove(path);
                }
                end();
            });
        });
    }
}
