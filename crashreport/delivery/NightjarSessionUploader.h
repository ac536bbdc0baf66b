#pragma once

#include "crashreport/delivery/NightjarOperationQueue.h"
#include "crashreport/delivery/NightjarPostJSONData.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarNotifier.h"
#include "crashreport/model/NightjarSession.h"

#include <QDateTime>
#include <QSet>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

class NightjarFileLocations;

// Sends each new session to the sessions endpoint at once; a session that cannot be sent is
// stored in the "sessions" folder and sent again after the next delivered one. Sends run on the
// uploader's own thread, several at a time.
class NightjarSessionUploader {
public:
    using Clock = std::function<QDateTime()>;

    NightjarSessionUploader(const NightjarConfiguration& configuration, NightjarNotifier notifier,
                            std::shared_ptr<const NightjarFileLocations> locations, Clock clock = {});

    void uploadSession(const NightjarSession& session);
    void processStoredSessions();
    void storeSession(const NightjarSession& session);
    // One attempt; the completion runs on the uploader's thread.
    void sendSession(const NightjarSession& session, std::function<void(NightjarDeliveryStatus)> completion);
    void pruneSessionFiles();

    // Waits until no send is in flight (for tests and orderly ends).
    bool waitUntilIdle(int timeoutMilliseconds = 30000);

private:
    struct SessionFile {
        QString path;
        QDateTime created;
    };
    // Oldest first; a file without a creation date is deleted and left out.
    std::vector<SessionFile> sortedSessionFiles() const;
    void begin();
    void end();

    NightjarConfiguration m_configuration;
    NightjarNotifier m_notifier;
    std::shared_ptr<const NightjarFileLocations> m_locations;
    Clock m_clock;
    std::mutex m_mutex;
    std::condition_variable m_idle;
    QSet<QString> m_activeIds; // stored files whose send is in flight
    int m_sending = 0;
    // Last, so that it ends first: its blocks point at this uploader.
    NightjarOperationQueue m_thread{QStringLiteral("com.nightjar.session-uploader")};
};
