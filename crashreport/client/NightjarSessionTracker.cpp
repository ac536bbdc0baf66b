/*
 * Keeps the current session and starts a new one at launch, on return from a long stay in the
 * background, or on request. startNewSession() builds the session from system information,
 * configuration and user, asks the callbacks, then stores it, puts it in the run context and
 * uploads it. Pausing, resuming and event counts change the stored session and update the run
 * context too. m_mutex guards the session, the background time and the extra values, and is
 * released before callbacks, run context updates and the upload.
 */
#include "crashreport/client/NightjarSessionTracker.h"

#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/support/NightjarLog.h"

#include <QUuid>

NightjarSessionTracker::NightjarSessionTracker(const NightjarConfiguration& configuration,
                                               NightjarBundleInfo application, const NightjarNotifier& notifier,
                                               std::shared_ptr<const NightjarFileLocations> locations,
                                               std::function<NightjarUser()> user, Clock clock)
    : m_configuration(configuration), m_application(std::move(application)), m_user(std::move(user)),
      m_clock(std::move(clock)), m_uploader(configuration, notifier, std::move(locations))
{}

std::chrono::steady_clock::time_point NightjarSessionTracker::now() const
{
    // Measures time in the background alone; a session's own start time comes from the wall clock.
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

void NightjarSessionTracker::startWithNotificationCenter(NotificationCenter& center, bool inForeground)
{
    if (NightjarIsRunningInAppExtension()) {
        if (m_configuration.autoTrackSessions) {
            nightjarLog(NightjarLogLevel::Info,
                        QStringLiteral("Automatic session tracking is not supported in app extensions"));
        }
        return;
    }
    if (inForeground && m_configuration.autoTrackSessions)
        startNewSession();
    // Both names lead to the same handler: the first clears the background time, so once a session
    // exists the second does not start another.
    for (const char* name : {"NSApplicationWillBecomeActiveNotification", "NSApplicationDidBecomeActiveNotification"}) {
        m_observations.push_back(center.addObserver(QLatin1String(name), nullptr,
                                                    [this](const Notification&) { handleAppForegroundEvent(); }));
    }
    m_observations.push_back(center.addObserver(QStringLiteral("NSApplicationDidResignActiveNotification"), nullptr,
                                                [this](const Notification&) { handleAppBackgroundEvent(); }));
}

void NightjarSessionTracker::handleAppBackgroundEvent()
{
    std::lock_guard lock(m_mutex);
    m_backgroundStartTime = now();
}

void NightjarSessionTracker::handleAppForegroundEvent()
{
    bool start = false;
    {
        std::lock_guard lock(m_mutex);
        // 29 s away keeps the session, 30 s starts a new one. The time is cleared either way, so
        // one absence is counted once. A paused session still counts as present.
        start =
            !m_currentSession || (m_backgroundStartTime && now() - *m_backgroundStartTime >= std::chrono::seconds(30));
        m_backgroundStartTime.reset();
    }
    // Runs after the lock is released, because startNewSession() takes m_mutex itself.
    if (start && m_configuration.autoTrackSessions)
        startNewSession();
}

void NightjarSessionTracker::startNewSession()
{
    if (!m_configuration.shouldSendForReleaseStage())
        return;
    if (!m_configuration.sessionURL()) {
        nightjarLog(NightjarLogLevel::Error,
                    QStringLiteral("The session tracking endpoint has not been set. Session tracking is disabled"));
        return;
    }
    const QVariantMap report{{QStringLiteral("system"), NightjarSystemInfo::systemInfo(m_application)}};
    std::optional<QString> codeBundleId;
    QVariantMap extraRuntimeInfo;
    {
        // Copied out so that building the session and running the callbacks need no lock.
        std::lock_guard lock(m_mutex);
        codeBundleId = m_codeBundleId;
        extraRuntimeInfo = m_extraRuntimeInfo;
    }
    NightjarAppWithState app = NightjarAppWithState::appWithDictionary(report, codeBundleId);
    app.setValuesFromConfiguration(m_configuration);
    NightjarDeviceWithState device = NightjarDeviceWithState::deviceWithCrashReport(report);
    device.appendRuntimeInfo(extraRuntimeInfo);
    const NightjarUser user = NightjarUser::withDefaultId(m_user ? m_user() : NightjarUser(), m_application.identifier)
                                  .value_or(NightjarUser());
    NightjarSession session(QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(),
                            QDateTime::currentDateTimeUtc(), user, app, device);
    for (const NightjarConfiguration::OnSessionBlock& block : m_configuration.onSessionBlocks()) {
        try {
            // The first false drops the session: the previous one stays current and nothing is
            // uploaded. A callback that throws is logged and counts as consent, so the loop goes
            // on.
            if (!block(session))
                return;
        } catch (const std::exception& exception) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("Error from onSession callback: %1").arg(QString::fromUtf8(exception.what())));
        } catch (...) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Error from onSession callback: unknown exception"));
        }
    }
    {
        std::lock_guard lock(m_mutex);
        m_currentSession = session;
    }
    NightjarSessionUpdateRunContext(session);
    m_uploader.uploadSession(session);
}

void NightjarSessionTracker::pauseSession()
{
    {
        std::lock_guard lock(m_mutex);
        // The session is kept with its counts and merely marked, so resumeSession() can go on with
        // it.
        if (m_currentSession)
            m_currentSession->stopped = true;
    }
    NightjarSessionUpdateRunContext(std::nullopt);
}

// True just when a paused session was resumed. A session already running gives false, as does
// having none, where startNewSession() is tried and may still refuse.
bool NightjarSessionTracker::resumeSession()
{
    std::optional<NightjarSession> session;
    bool wasStopped = false;
    {
        std::lock_guard lock(m_mutex);
        if (m_currentSession) {
            wasStopped = m_currentSession->stopped;
            m_currentSession->stopped = false;
            session = m_currentSession;
        }
    }
    if (!session) {
        startNewSession();
        return false;
    }
    NightjarSessionUpdateRunContext(session);
    return wasStopped;
}

std::optional<NightjarSession> NightjarSessionTracker::runningSession() const
{
    std::lock_guard lock(m_mutex);
    if (!m_currentSession || m_currentSession->stopped)
        return std::nullopt;
    return m_currentSession;
}

std::optional<NightjarSession> NightjarSessionTracker::currentSession() const
{
    std::lock_guard lock(m_mutex);
    return m_currentSession;
}

// Counts nothing without a running session. The copy made under the lock lets the run context be
// updated after its release.
void NightjarSessionTracker::incrementEventCount(bool unhandled)
{
    std::optional<NightjarSession> session;
    {
        std::lock_guard lock(m_mutex);
        if (!m_currentSession || m_currentSession->stopped)
            return;
        if (unhandled)
            ++m_currentSession->unhandledCount;
        else
            ++m_currentSession->handledCount;
        session = m_currentSession;
    }
    NightjarSessionUpdateRunContext(session);
}

// Used from the next startNewSession() on; the current session keeps its values. An empty value or
// key is ignored, and a repeated key replaces the earlier value.
void NightjarSessionTracker::addRuntimeVersionInfo(const QString& value, const QString& key)
{
    if (value.isEmpty() || key.isEmpty())
        return;
    std::lock_guard lock(m_mutex);
    m_extraRuntimeInfo.insert(key, value);
}

// Read when a session is built, so the current one keeps the id it started with.
void NightjarSessionTracker::setCodeBundleId(const QString& codeBundleId)
{
    std::lock_guard lock(m_mutex);
    m_codeBundleId = codeBundleId;
}
