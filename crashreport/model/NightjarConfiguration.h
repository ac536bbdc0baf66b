#pragma once

#include "crashreport/model/NightjarFeatureFlagStore.h"
#include "crashreport/model/NightjarMetadata.h"
#include "crashreport/model/NightjarPlugin.h"
#include "crashreport/model/NightjarUser.h"

#include <QRegularExpression>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class NightjarEvent;
class NightjarSession;
class NightjarBreadcrumb;

// The crash-reporting service's two addresses.
class NightjarEndpointConfiguration {
public:
    NightjarEndpointConfiguration(); // the build's configured endpoints (empty in this repository)
    NightjarEndpointConfiguration(QString notify, QString sessions)
        : notify(std::move(notify)), sessions(std::move(sessions))
    {}
    QString notify;
    QString sessions;
};

// Which kinds of error are captured; all on by default. Qt's "signals" keyword would take the
// field's name: code that reads it is compiled with QT_NO_KEYWORDS.
#pragma push_macro("signals")
#undef signals
struct NightjarErrorTypes {
    bool appHangs = true;
    bool ooms = true;
    bool thermalKills = true;
    bool unhandledExceptions = true;
    bool signals = true;
    bool cppExceptions = true;
    bool machExceptions = true;
    bool unhandledRejections = true;
};
#pragma pop_macro("signals")

// Breadcrumb type bits of enabledBreadcrumbTypes; manual breadcrumbs have none.
enum NightjarEnabledBreadcrumbType : uint64_t {
    EnabledBreadcrumbState = 2,
    EnabledBreadcrumbUser = 4,
    EnabledBreadcrumbLog = 8,
    EnabledBreadcrumbNavigation = 16,
    EnabledBreadcrumbRequest = 32,
    EnabledBreadcrumbProcess = 64,
    EnabledBreadcrumbError = 128,
    EnabledBreadcrumbAll = 254,
};

// The bits of `telemetry`.
enum NightjarTelemetryOption : uint64_t {
    TelemetryInternalErrors = 1, // report the crash reporter's own failures
    TelemetryUsage = 2,          // send the configuration's usage with events
};

// A discard rule: a class name, or a pattern matching anywhere in it.
using NightjarClassMatcher = std::variant<QString, QRegularExpression>;

// Every setting of the crash reporter.
class NightjarConfiguration {
public:
    using OnSendErrorBlock = std::function<bool(NightjarEvent&)>;
    using OnSessionBlock = std::function<bool(NightjarSession&)>;
    using OnBreadcrumbBlock = std::function<bool(NightjarBreadcrumb&)>;
    // The handle of an added callback, for its removal.
    using CallbackHandle = std::shared_ptr<const void>;

    explicit NightjarConfiguration(const std::optional<QString>& apiKey);
    // A copy shares the callback lists and the feature flag store, and copies the metadata. It is the
    // plain copy that the reporter's parts keep of the client's configuration.
    NightjarConfiguration(const NightjarConfiguration& other);
    // The client's own copy: as above, but the checked setters, the user's and the endpoints' run
    // again on a new configuration, so what was stored unchecked (the application dictionary's
    // endpoints) is checked now.
    NightjarConfiguration copy() const;
    NightjarConfiguration& operator=(const NightjarConfiguration&) = delete;

    // From the application's "nightjar" dictionary: the JSON file named by KESTRIN_CRASH_CONFIG,
    // else the resource ":/bundle/nightjar.json"; the defaults without one. Throws
    // std::invalid_argument when "apiKey" is not a string.
    static NightjarConfiguration loadConfig();
    static NightjarConfiguration loadConfig(const std::optional<QVariantMap>& dictionary);

    bool autoDetectErrors = true;
    bool reportBackgroundAppHangs = false;
    bool autoTrackSessions = true;
    bool sendLaunchCrashesSynchronously = true;
    bool attemptDeliveryOnCrash = false;
    std::optional<QString> apiKey;
    std::optional<QString> releaseStage = QStringLiteral("production");
    std::optional<QSet<QString>> enabledReleaseStages;
    std::vector<NightjarClassMatcher> redactedKeys{QStringLiteral("password")};
    std::vector<NightjarClassMatcher> discardClasses;
    std::optional<QString> context;
    std::optional<QString> appVersion;
    std::optional<QString> bundleVersion;
    std::optional<QString> appType = QStringLiteral("linux");
    int64_t sendThreads = 0; // 0 always, 1 unhandled only, 2 never
    void (*onCrashHandler)(const void* writer) = nullptr;
    uint64_t launchDurationMillis = 5000;
    uint64_t enabledBreadcrumbTypes = EnabledBreadcrumbAll;
    uint64_t maxStringValueLength = 10000;
    uint64_t telemetry = 3;
    NightjarErrorTypes enabledErrorTypes;
    // Each receives the client at start, in the order added; a copy of the configuration holds the
    // same plug-ins in a list of its own.
    std::vector<std::shared_ptr<NightjarPlugin>> plugins;
    // Adds the plug-in unless the list holds it already.
    void addPlugin(std::shared_ptr<NightjarPlugin> plugin);

    // The threshold that reports only the hangs the process does not survive.
    static constexpr uint64_t AppHangThresholdFatalOnly = 2147483647;
    uint64_t appHangThresholdMillis() const { return m_appHangThresholdMillis; }
    void setAppHangThresholdMillis(uint64_t value);
    uint64_t maxPersistedEvents() const { return m_maxPersistedEvents; }
    void setMaxPersistedEvents(uint64_t value);
    uint64_t maxPersistedSessions() const { return m_maxPersistedSessions; }
    void setMaxPersistedSessions(uint64_t value);
    uint64_t maxBreadcrumbs() const { return m_maxBreadcrumbs; }
    void setMaxBreadcrumbs(uint64_t value);
    const NightjarEndpointConfiguration& endpoints() const { return m_endpoints; }
    // Only URLs with a scheme and a host are taken; an invalid one leaves that endpoint empty, with a
    // log line. An empty one is taken as it is.
    void setEndpoints(const NightjarEndpointConfiguration& endpoints);
    // Stores the endpoints as they are (the application dictionary's form).
    void setEndpointsUnchecked(const NightjarEndpointConfiguration& endpoints) { m_endpoints = endpoints; }
    bool persistUser() const { return m_persistUser; }
    void setPersistUser(bool persist);
    const NightjarUser& user() const { return m_user; }
    void setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                 const std::optional<QString>& name);

    CallbackHandle addOnSendErrorBlock(OnSendErrorBlock block);
    CallbackHandle addOnSessionBlock(OnSessionBlock block);
    CallbackHandle addOnBreadcrumbBlock(OnBreadcrumbBlock block);
    // A handle that is not one of that list's is refused with a log line.
    void removeOnSendError(const CallbackHandle& handle);
    void removeOnSession(const CallbackHandle& handle);
    void removeOnBreadcrumb(const CallbackHandle& handle);
    std::vector<OnSendErrorBlock> onSendBlocks() const;
    std::vector<OnSessionBlock> onSessionBlocks() const;
    std::vector<OnBreadcrumbBlock> onBreadcrumbBlocks() const;

    NightjarFeatureFlagStore& featureFlagStore() { return *m_featureFlags; }
    NightjarMetadata& metadata() { return *m_metadata; }

    // 32 hexadecimal digits, either case.
    static bool isValidApiKey(const std::optional<QString>& key);
    // Throws std::invalid_argument without a key; warns about a malformed one.
    void validate() const;
    std::optional<QString> notifyURL() const;
    std::optional<QString> sessionURL() const;
    bool shouldDiscardErrorClass(const QString& errorClass) const;
    bool shouldSendForReleaseStage() const;
    bool shouldRecordBreadcrumbType(int type) const;

    // "appType", "appVersion", "bundleVersion", "context", "enabledReleaseStages", "releaseStage":
    // what "config.json" keeps for events about the previous launch.
    QVariantMap dictionaryRepresentation() const;
    static NightjarConfiguration fromDictionaryRepresentation(const QVariantMap& dictionary);

private:
    template <typename Block>
    struct CallbackList {
        std::list<std::pair<CallbackHandle, Block>> entries;
    };
    template <typename Block>
    static CallbackHandle add(CallbackList<Block>& list, Block block);
    template <typename Block>
    static void remove(CallbackList<Block>& list, const CallbackHandle& handle, const char* operation);

    uint64_t m_appHangThresholdMillis = AppHangThresholdFatalOnly;
    uint64_t m_maxPersistedEvents = 32;
    uint64_t m_maxPersistedSessions = 128;
    uint64_t m_maxBreadcrumbs = 100;
    NightjarEndpointConfiguration m_endpoints;
    bool m_persistUser = true;
    NightjarUser m_user;
    // Shared by copies of the configuration.
    std::shared_ptr<CallbackList<OnSendErrorBlock>> m_onSend = std::make_shared<CallbackList<OnSendErrorBlock>>();
    std::shared_ptr<CallbackList<OnSessionBlock>> m_onSession = std::make_shared<CallbackList<OnSessionBlock>>();
    std::shared_ptr<CallbackList<OnBreadcrumbBlock>> m_onBreadcrumb =
        std::make_shared<CallbackList<OnBreadcrumbBlock>>();
    std::shared_ptr<NightjarFeatureFlagStore> m_featureFlags = std::make_shared<NightjarFeatureFlagStore>();
    std::shared_ptr<NightjarMetadata> m_metadata = std::make_shared<NightjarMetadata>();
};
