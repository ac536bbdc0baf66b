/*
 * Holds the process's single client and forwards the static calls to it. A start loads or takes a
 * configuration, runs the storage migration, builds the client, publishes it in gClient and then
 * starts it. Nearly every other call goes through startedClient, which logs an error and yields
 * null until the client reports itself started, so a call made too early is dropped or answers
 * with an empty value. Forwarders work on their own shared_ptr copy, which keeps the client alive
 * until the call returns.
 */
#include "crashreport/client/Nightjar.h"

#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/reports/NightjarStorageMigratorV0V1.h"
#include "crashreport/support/NightjarLog.h"

#include <mutex>

namespace {

// Held for a whole start, so two threads cannot both build a client. It is not recursive: nothing
// that runs inside a start may call a start method on the same thread.
std::mutex gStartMutex;
// Guards gClient alone. A start takes it while holding gStartMutex, so code holding this one must
// not ask for the other.
std::mutex gClientMutex;
std::shared_ptr<NightjarClient> gClient;

// The started client, or none after the log line.
std::shared_ptr<NightjarClient> startedClient()
{
    // A client is published before it is started, so both its existence and started() are tested.
    std::shared_ptr<NightjarClient> client = Nightjar::client();
    if (client && client->started())
        return client;
    nightjarLog(NightjarLogLevel::Error,
                QStringLiteral("Ensure you have started Nightjar with startWithApiKey: before calling "
                               "any other Nightjar functions."));
    return nullptr;
}

} // namespace

std::shared_ptr<NightjarClient> Nightjar::start()
{
    return startWithConfiguration(NightjarConfiguration::loadConfig());
}

std::shared_ptr<NightjarClient> Nightjar::startWithApiKey(const QString& apiKey)
{
    // Loaded first so that the other settings are kept; the given key then replaces the loaded
    // one.
    NightjarConfiguration configuration = NightjarConfiguration::loadConfig();
    configuration.apiKey = apiKey;
    return startWithConfiguration(configuration);
}

std::shared_ptr<NightjarClient> Nightjar::startWithConfiguration(const NightjarConfiguration& configuration,
                                                                 const NightjarBundleInfo& application)
{
    std::lock_guard start(gStartMutex);
    // The later call's configuration and application are ignored. gStartMutex makes it wait for a
    // running start, so it gets a client whose start has returned, or builds one itself if that
    // start threw.
    if (std::shared_ptr<NightjarClient> existing = client()) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Multiple Nightjar.start calls detected. Ignoring."));
        return existing;
    }
    // The migration runs to its end before a client is built on the same locations.
    const auto locations = NightjarFileLocations::locations(application.identifier);
    NightjarStorageMigratorV0V1::migrate(application.name, *locations);
    auto created = std::make_shared<NightjarClient>(configuration, locations, application);
    {
        // Published before start(), so code run by it can reach the client through client(). The
        // lock ends with this block because client() takes the same mutex.
        std::lock_guard lock(gClientMutex);
        gClient = created;
    }
    try {
        created->start();
    } catch (...) {
        // Without a key nothing runs: the application may start again with one.
        std::lock_guard lock(gClientMutex);
        // Copies handed out by client() meanwhile stay valid; the next start finds no client and
        // builds a new one.
        gClient.reset();
        throw;
    }
    return created;
}

std::shared_ptr<NightjarClient> Nightjar::client()
{
    // The copy is made under the lock, as a start on another thread may be assigning or resetting
    // gClient.
    std::lock_guard lock(gClientMutex);
    return gClient;
}

// Logs the error when the answer is false, as the forwarders do.
bool Nightjar::nightjarStarted() { return startedClient() != nullptr; }

bool Nightjar::appDidCrashLastLaunch()
{
    const auto client = startedClient();
    // False also stands for no started client.
    return client && client->appDidCrashLastLaunch();
}

std::optional<NightjarLastRunInfo> Nightjar::lastRunInfo()
{
    const auto client = startedClient();
    return client ? client->lastRunInfo() : std::nullopt;
}

void Nightjar::markLaunchCompleted()
{
    if (const auto client = startedClient())
        client->markLaunchCompleted();
}

void Nightjar::notify(const std::exception& exception, const NightjarClient::OnErrorBlock& block)
{
    // Without a started client the exception is dropped and the block is not run.
    if (const auto client = startedClient())
        client->notify(exception, block);
}

void Nightjar::notify(const std::exception_ptr& exception, const NightjarClient::OnErrorBlock& block)
{
    if (const auto client = startedClient())
        client->notify(exception, block);
}

void Nightjar::notifyError(const ErrorObject& error, const NightjarClient::OnErrorBlock& block)
{
    if (const auto client = startedClient())
        client->notifyError(error, block);
}

void Nightjar::leaveBreadcrumbWithMessage(const QString& message)
{
    if (const auto client = startedClient())
        client->leaveBreadcrumbWithMessage(message);
}

void Nightjar::leaveBreadcrumbWithMessage(const QString& message, const QVariantMap& metadata, int type)
{
    if (const auto client = startedClient())
        client->leaveBreadcrumbWithMessage(message, metadata, type);
}

void Nightjar::leaveBreadcrumbForNotificationName(const QString& name)
{
    if (const auto client = startedClient())
        client->leaveBreadcrumbForNotificationName(name);
}

void Nightjar::leaveNetworkRequestBreadcrumb(const NightjarNetworkRequest& request)
{
    if (const auto client = startedClient())
        client->leaveNetworkRequestBreadcrumb(request);
}

std::vector<NightjarBreadcrumb> Nightjar::breadcrumbs()
{
    const auto client = startedClient();
    return client ? client->breadcrumbs() : std::vector<NightjarBreadcrumb>();
}

void Nightjar::startSession()
{
    if (const auto client = startedClient())
        client->startSession();
}

void Nightjar::pauseSession()
{
    if (const auto client = startedClient())
        client->pauseSession();
}

bool Nightjar::resumeSession()
{
    const auto client = startedClient();
    return client && client->resumeSession();
}

void Nightjar::addFeatureFlag(const QString& name, const std::optional<QString>& variant)
{
    if (const auto client = startedClient())
        client->addFeatureFlag(name, variant);
}

void Nightjar::addFeatureFlags(const QList<NightjarFeatureFlag>& flags)
{
    if (const auto client = startedClient())
        client->addFeatureFlags(flags);
}

void Nightjar::clearFeatureFlag(const QString& name)
{
    if (const auto client = startedClient())
        client->clearFeatureFlag(name);
}

void Nightjar::clearFeatureFlags()
{
    if (const auto client = startedClient())
        client->clearFeatureFlags();
}

void Nightjar::addMetadata(const QVariant& value, const QString& key, const QString& section)
{
    // Goes to the client's metadata store rather than to a method of the client.
    if (const auto client = startedClient())
        client->metadata().addMetadata(value, key, section);
}

void Nightjar::addMetadata(const QVariantMap& metadata, const QString& section)
{
    if (const auto client = startedClient())
        client->metadata().addMetadata(metadata, section);
}

void Nightjar::clearMetadataFromSection(const QString& section)
{
    if (const auto client = startedClient())
        client->metadata().clearMetadataFromSection(section);
}

void Nightjar::clearMetadataFromSection(const QString& section, const QString& key)
{
    if (const auto client = startedClient())
        client->metadata().clearMetadataFromSection(section, key);
}

std::optional<QVariantMap> Nightjar::getMetadataFromSection(const QString& section)
{
    const auto client = startedClient();
    return client ? client->metadata().getMetadataFromSection(section) : std::nullopt;
}

QVariant Nightjar::getMetadataFromSection(const QString& section, const QString& key)
{
    const auto client = startedClient();
    // An invalid QVariant when there is no started client.
    return client ? client->metadata().getMetadataFromSection(section, key) : QVariant();
}

void Nightjar::setContext(const std::optional<QString>& context)
{
    if (const auto client = startedClient())
        client->setContext(context);
}

std::optional<QString> Nightjar::context()
{
    const auto client = startedClient();
    return client ? client->context() : std::nullopt;
}

void Nightjar::setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                       const std::optional<QString>& name)
{
    if (const auto client = startedClient())
        client->setUser(id, email, name);
}

std::optional<NightjarUser> Nightjar::user()
{
    // Reads client() directly, so a client whose start() is still running answers too.
    const auto shared = client();
    return shared ? std::optional<NightjarUser>(shared->user()) : std::nullopt;
}

NightjarConfiguration::CallbackHandle Nightjar::addOnSessionBlock(NightjarConfiguration::OnSessionBlock block)
{
    const auto client = startedClient();
    // A null handle when no client is started: the block was then not kept. A caller needs the
    // handle to remove the block later.
    return client ? client->callbackConfiguration().addOnSessionBlock(std::move(block)) : nullptr;
}

NightjarConfiguration::CallbackHandle Nightjar::addOnBreadcrumbBlock(NightjarConfiguration::OnBreadcrumbBlock block)
{
    const auto client = startedClient();
    return client ? client->callbackConfiguration().addOnBreadcrumbBlock(std::move(block)) : nullptr;
}

void Nightjar::removeOnSession(const NightjarConfiguration::CallbackHandle& handle)
{
    // Takes the handle addOnSessionBlock returned.
    if (const auto client = startedClient())
        client->callbackConfiguration().removeOnSession(handle);
}

void Nightjar::removeOnBreadcrumb(const NightjarConfiguration::CallbackHandle& handle)
{
    if (const auto client = startedClient())
        client->callbackConfiguration().removeOnBreadcrumb(handle);
}
