#pragma once

#include "base/qt/NotificationCenter.h"
#include "crashreport/delivery/NightjarSessionUploader.h"
#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarNotifier.h"
#include "crashreport/model/NightjarSession.h"
#include "crashreport/model/NightjarUser.h"

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class NightjarFileLocations;

// Starts a session whenever the application comes to the front after 30 seconds or more away
// (and on demand), pauses and resumes it, counts events in it and hands each new one to the
// session uploader.
class NightjarSessionTracker {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    // Sessions describe the application.
    NightjarSessionTracker(const NightjarConfiguration& configuration, NightjarBundleInfo application,
                           const NightjarNotifier& notifier, std::shared_ptr<const NightjarFileLocations> locations,
                           std::function<NightjarUser()> user, Clock clock = {});

    // Starts a session when in front (and tracking is automatic), then follows the application's
    // activation notifications on the centre.
    void startWithNotificationCenter(NotificationCenter& center, bool inForeground);
    void stopObserving() { m_observations.clear(); }
    void handleAppForegroundEvent();
    void handleAppBackgroundEvent();

    void startNewSession();
    void pauseSession();
    // True when the session was paused; without one a new session starts and the answer is false.
    bool resumeSession();
    // The current session unless it is paused.
    std::optional<NightjarSession> runningSession() const;
    std::optional<NightjarSession> currentSession() const;
    void incrementEventCount(bool unhandled);
    void addRuntimeVersionInfo(const QString& value, const QString& key);
    void setCodeBundleId(const QString& codeBundleId);

    NightjarSessionUploader& sessionUploader() { return m_uploader; }

private:
    std::chrono::steady_clock::time_point now() const;

    NightjarConfiguration m_configuration;
    const NightjarBundleInfo m_application;
    std::function<NightjarUser()> m_user;
    Clock m_clock;
    mutable std::mutex m_mutex;
    std::optional<QString> m_codeBundleId;
    std::optional<NightjarSession> m_currentSession;
    std::optional<std::chrono::steady_clock::time_point> m_backgroundStartTime;
    QVariantMap m_extraRuntimeInfo;
    NightjarSessionUploader m_uploader;
    // Last, so that observing ends before the rest goes.
    std::vector<ObservationToken> m_observations;
};
