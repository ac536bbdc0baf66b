#pragma once

#include "base/qt/ErrorObject.h"
#include "base/qt/NotificationCenter.h"
#include "crashreport/client/NightjarAppHangDetector.h"
#include "crashreport/client/NightjarBreadcrumbs.h"
#include "crashreport/client/NightjarNetworkBreadcrumb.h"
#include "crashreport/client/NightjarNotificationBreadcrumbs.h"
#include "crashreport/client/NightjarSessionTracker.h"
#include "crashreport/client/NightjarSystemState.h"
#include "crashreport/delivery/NightjarEventUploader.h"
#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarNotifier.h"
#include "crashreport/reports/NightjarEvent.h"

#include <QPointer>
#include <QTimer>

#include <any>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class NightjarFileLocations;

// How the previous run ended.
class NightjarLastRunInfo {
public:
    NightjarLastRunInfo(uint64_t consecutiveLaunchCrashes, bool crashed, bool crashedDuringLaunch)
        : m_consecutiveLaunchCrashes(consecutiveLaunchCrashes), m_crashed(crashed),
          m_crashedDuringLaunch(crashedDuringLaunch)
    {}
    uint64_t consecutiveLaunchCrashes() const { return m_consecutiveLaunchCrashes; }
    bool crashed() const { return m_crashed; }
    bool crashedDuringLaunch() const { return m_crashedDuringLaunch; }

private:
    uint64_t m_consecutiveLaunchCrashes;
    bool m_crashed;
    bool m_crashedDuringLaunch;
};

// What the observer is told of.
enum NightjarClientObserverEvent {
    NightjarClientObserverAddFeatureFlag = 0,   // value: the NightjarFeatureFlag
    NightjarClientObserverClearFeatureFlag = 1, // value: the name, or nothing for all
    NightjarClientObserverUpdateContext = 2,    // value: std::optional<QString>
    NightjarClientObserverUpdateMetadata = 3,   // value: const NightjarMetadata*
    NightjarClientObserverUpdateUser = 4,       // value: the NightjarUser
};

// The one object of the crash reporter that holds everything together; the facade creates it
// once and forwards every call to it.
class NightjarClient : public NightjarAppHangDetectorDelegate {
public:
    using OnErrorBlock = std::function<bool(NightjarEvent&)>;
    using Observer = std::function<void(NightjarClientObserverEvent, const std::any&)>;

    // Stores under the locations (those of the application when none are given); reports
    // describe the application, named after the process when it names nothing.
    explicit NightjarClient(const NightjarConfiguration& configuration,
                            std::shared_ptr<const NightjarFileLocations> locations = {},
                            NightjarBundleInfo application = {});
    ~NightjarClient() override;

    // Throws std::invalid_argument without an API key.
    void start();
    bool started() const { return m_started; }

    // A C++ exception: its type name is the class, what() the message.
    void notify(const std::exception& exception, const OnErrorBlock& block = {});
    // An exception that holds no std::exception is an unsupported type: logged only.
    void notify(const std::exception_ptr& exception, const OnErrorBlock& block = {});
    void notifyError(const ErrorObject& error, const OnErrorBlock& block = {});
    void notifyInternal(NightjarEvent event, const OnErrorBlock& block = {});

    void leaveBreadcrumbWithMessage(const QString& message);
    void leaveBreadcrumbWithMessage(const QString& message, const std::optional<QVariantMap>& metadata, int type);
    void leaveBreadcrumbForNotificationName(const QString& name);
    void leaveNetworkRequestBreadcrumb(const NightjarNetworkRequest& request);
    std::vector<NightjarBreadcrumb> breadcrumbs() const;

    void startSession();
    void pauseSession();
    bool resumeSession();
    std::optional<NightjarSession> session() const;

    NightjarUser user() const;
    void setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                 const std::optional<QString>& name);
    std::optional<QString> context() const;
    void setContext(const std::optional<QString>& context);

    void addFeatureFlag(const QString& name, const std::optional<QString>& variant = std::nullopt);
    void addFeatureFlags(const QList<NightjarFeatureFlag>& flags);
    void clearFeatureFlag(const QString& name);
    void clearFeatureFlags();

    NightjarMetadata& metadata() { return m_metadata; }
    void setCodeBundleId(const QString& codeBundleId);
    void addRuntimeVersionInfo(const QString& value, const QString& key);
    void setObserver(Observer observer);

    void markLaunchCompleted();
    const std::optional<NightjarLastRunInfo>& lastRunInfo() const { return m_lastRunInfo; }
    bool appDidCrashLastLaunch() const { return m_appDidCrashLastLaunch; }
    const NightjarConfiguration& configuration() const override { return m_configuration; }
    const NightjarBundleInfo& application() const override { return m_application; }
    // Where the callbacks are added and removed (their lists are shared by every copy).
    NightjarConfiguration& callbackConfiguration() { return m_configuration; }
    const NightjarNotifier& notifier() const { return m_notifier; }
    NightjarEventUploader& eventUploader() { return m_eventUploader; }
    NightjarSessionTracker* sessionTracker() { return m_sessionTracker.get(); }

    // The app-hang detector's calls, on its thread.
    void appHangDetected(const QDateTime& date, const std::vector<NightjarThread>& threads,
                         const QVariantMap& systemInfo) override;
    void appHangEnded() override;

private:
    void computeDidCrashLastLaunch();
    std::optional<NightjarEvent> loadAppHangEvent();
    std::optional<NightjarEvent> generateThermalKillEvent();
    std::optional<NightjarEvent> generateEventForLastLaunch(const NightjarError& error,
                                                            const NightjarHandledState& handledState);
    void sendLaunchCrashSynchronously();
    void setupConnectivityListener();
    void startAppHangDetector();
    // The React Native plug-in when a library of the process has it, then every plug-in's load.
    void loadPlugins();
    void applicationWillTerminate();
    void addAutoBreadcrumb(int type, const QString& message, const QVariantMap& metadata = {});
    void notifyWithError(NightjarError error, NightjarHandledState state, const QVariantMap& errorMetadata,
                         const QString& errorSection, std::vector<uintptr_t> callStack,
                         const std::optional<QString>& context, std::any original, const OnErrorBlock& block);
    NightjarAppWithState generateAppWithState(const QVariantMap& systemInfo) const;
    NightjarDeviceWithState generateDeviceWithState(const QVariantMap& systemInfo) const;
    NightjarUser userWithDefaultId() const;
    void writeFeatureFlagsToState();
    void notifyObserver(NightjarClientObserverEvent event, const std::any& value);

    NightjarConfiguration m_configuration;
    const NightjarBundleInfo m_application;
    std::shared_ptr<const NightjarFileLocations> m_locations;
    bool m_appDidCrashLastLaunch = false;
    bool m_started = false;
    std::optional<NightjarLastRunInfo> m_lastRunInfo;
    mutable std::recursive_mutex m_mutex; // the user, the context, the flags, the observer
    NightjarFeatureFlagStore m_featureFlagStore;
    NightjarMetadata m_metadata;
    NightjarMetadata m_state;
    NightjarNotifier m_notifier;
    QVariantMap m_extraRuntimeInfo;
    std::optional<QString> m_codeBundleId;
    Observer m_observer;
    NightjarBreadcrumbs m_breadcrumbStore;
    std::optional<NightjarEvent> m_eventFromLastLaunch;
    std::mutex m_appHangMutex;
    std::optional<NightjarEvent> m_appHangEvent;
    std::unique_ptr<NightjarSystemState> m_systemState;
    std::unique_ptr<NightjarNotificationBreadcrumbs> m_notificationBreadcrumbs;
    std::unique_ptr<NightjarSessionTracker> m_sessionTracker;
    // A child of the application, so that it cannot outlive it; the client deletes it too.
    QPointer<QTimer> m_appLaunchTimer;
    std::vector<ObservationToken> m_observations;
    NightjarEventUploader m_eventUploader;
    // Last, so that its thread ends before what it reports to.
    std::unique_ptr<NightjarAppHangDetector> m_appHangDetector;
};
