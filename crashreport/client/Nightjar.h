#pragma once

#include "crashreport/client/NightjarClient.h"

#include <memory>

// The crash reporter's entry point: starts the one client and forwards every other call to it.
// Before the start each forwarder only logs and answers its empty result.
class Nightjar {
public:
    // The configuration from the application's dictionary (or KESTRIN_CRASH_CONFIG).
    static std::shared_ptr<NightjarClient> start();
    static std::shared_ptr<NightjarClient> startWithApiKey(const QString& apiKey);
    // One client per process; later calls return it unchanged. Throws std::invalid_argument
    // without an API key (and keeps no client then). The application names the storage and is
    // described in every report; one that names nothing is named after its process.
    static std::shared_ptr<NightjarClient> startWithConfiguration(const NightjarConfiguration& configuration,
                                                                  const NightjarBundleInfo& application = {});
    static std::shared_ptr<NightjarClient> client();
    static bool nightjarStarted();

    static bool appDidCrashLastLaunch();
    static std::optional<NightjarLastRunInfo> lastRunInfo();
    static void markLaunchCompleted();

    static void notify(const std::exception& exception, const NightjarClient::OnErrorBlock& block = {});
    static void notify(const std::exception_ptr& exception, const NightjarClient::OnErrorBlock& block = {});
    static void notifyError(const ErrorObject& error, const NightjarClient::OnErrorBlock& block = {});

    static void leaveBreadcrumbWithMessage(const QString& message);
    static void leaveBreadcrumbWithMessage(const QString& message, const QVariantMap& metadata, int type);
    static void leaveBreadcrumbForNotificationName(const QString& name);
    static void leaveNetworkRequestBreadcrumb(const NightjarNetworkRequest& request);
    static std::vector<NightjarBreadcrumb> breadcrumbs();

    static void startSession();
    static void pauseSession();
    static bool resumeSession();

    static void addFeatureFlag(const QString& name, const std::optional<QString>& variant = std::nullopt);
    static void addFeatureFlags(const QList<NightjarFeatureFlag>& flags);
    static void clearFeatureFlag(const QString& name);
    static void clearFeatureFlags();

    static void addMetadata(const QVariant& value, const QString& key, const QString& section);
    static void addMetadata(const QVariantMap& metadata, const QString& section);
    static void clearMetadataFromSection(const QString& section);
    static void clearMetadataFromSection(const QString& section, const QString& key);
    static std::optional<QVariantMap> getMetadataFromSection(const QString& section);
    static QVariant getMetadataFromSection(const QString& section, const QString& key);

    static void setContext(const std::optional<QString>& context);
    static std::optional<QString> context();
    static void setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                        const std::optional<QString>& name);
    // Without the started test: none without a client, and nothing logged.
    static std::optional<NightjarUser> user();

    static NightjarConfiguration::CallbackHandle addOnSessionBlock(NightjarConfiguration::OnSessionBlock block);
    static NightjarConfiguration::CallbackHandle addOnBreadcrumbBlock(NightjarConfiguration::OnBreadcrumbBlock block);
    static void removeOnSession(const NightjarConfiguration::CallbackHandle& handle);
    static void removeOnBreadcrumb(const NightjarConfiguration::CallbackHandle& handle);
};
