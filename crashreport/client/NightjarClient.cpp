#include "crashreport/client/NightjarClient.h"

#include "crashreport/client/NightjarClientCrashData.h"
#include "crashreport/client/NightjarCrashHandlerInstallation.h"
#include "crashreport/client/NightjarPluginClass.h"
#include "crashreport/client/NightjarTelemetryUsage.h"
#include "crashreport/delivery/NightjarConnectivity.h"
#include "crashreport/delivery/NightjarInternalErrorReporter.h"
#include "crashreport/delivery/NightjarUnwrittenCrashReport.h"
#include "crashreport/model/NightjarRunContext.h"
#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarDemangle.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPosixError.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>
#include <QTimeZone>

#include <cxxabi.h>
#include <execinfo.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <semaphore>
#include <typeinfo>

namespace {

constexpr uint64_t kFatalHangsOnly = NightjarConfiguration::AppHangThresholdFatalOnly;

// The calling thread's return addresses without the frames of the reporter itself.
std::vector<uintptr_t> currentCallStack(int skipped)
{
    void* frames[128];
    const int count = backtrace(frames, 128);
    std::vector<uintptr_t> addresses;
    for (int i = skipped; i < count; ++i)
        addresses.push_back(reinterpret_cast<uintptr_t>(frames[i]));
    return addresses;
}

QDateTime dateFromReference(double seconds)
{
    // Seconds since 2001-01-01 UTC.
    return QDateTime::fromMSecsSinceEpoch(978307200000LL + qint64(seconds * 1000.0), QTimeZone::utc());
}

void removeFileQuietly(const QString& path) { ::remove(path.toLocal8Bit().constData()); }

// The started client, for the crash-time delivery (armed by attemptDeliveryOnCrash; Linux's
// engine never calls it).
std::atomic<NightjarClient*> gDeliveryClient = nullptr;

void crashTimeDelivery()
{
    NightjarClient* client = gDeliveryClient.load();
    const char* path = nightjar::captureGetContext()->crashReportPath;
    if (!client || !path)
        return;
    nightjarLog(NightjarLogLevel::Info,
                QStringLiteral("Attempting crash-time delivery of %1").arg(QString::fromUtf8(path)));
    auto sent = std::make_shared<std::binary_semaphore>(0);
    client->eventUploader().uploadCrashReportWithFile(QString::fromUtf8(path), [sent] { sent->release(); });
    sent->try_acquire_for(std::chrono::seconds(3));
}

} // namespace

NightjarClient::NightjarClient(const NightjarConfiguration& configuration,
                               std::shared_ptr<const NightjarFileLocations> locations, NightjarBundleInfo application)
    : m_configuration(configuration.copy()), m_application(std::move(application)),
      m_locations(locations ? std::move(locations) : NightjarFileLocations::locations(m_application.identifier)),
      m_featureFlagStore(m_configuration.featureFlagStore()), m_metadata(m_configuration.metadata()),
      m_breadcrumbStore(m_configuration, m_locations->breadcrumbs()),
      m_eventUploader(m_configuration, m_notifier, m_locations)
{
    const NightjarUser user = m_configuration.user();
    if (!user.id())
        m_configuration.setUser(NightjarSystemInfo::deviceAndAppHash(m_application.identifier), user.email(),
                                user.name());
    m_state.addMetadata(
        {{QStringLiteral("context"), m_configuration.context ? QVariant(*m_configuration.context) : nightjarJSONNull()},
         {QStringLiteral("featureFlags"), nightjarVariantFromValue(*m_featureFlagStore.toJSON())}},
        QStringLiteral("client"));
    m_state.addMetadata(m_configuration.user().toJson(), QStringLiteral("user"));
}

NightjarClient::~NightjarClient()
{
    NightjarClient* self = this;
    gDeliveryClient.compare_exchange_strong(self, nullptr);
    // A launch timer still pending would call this client after it is gone.
    if (m_appLaunchTimer) {
        if (m_appLaunchTimer->thread() == QThread::currentThread()) {
            delete m_appLaunchTimer;
        } else {
            QObject::disconnect(m_appLaunchTimer, nullptr, nullptr, nullptr);
            m_appLaunchTimer->deleteLater();
        }
    }
    m_appHangDetector.reset();
    m_observations.clear();
}

void NightjarClient::start()
{
    m_configuration.validate();
    NightjarRunContextInit(m_locations->runContext());
    gDeliveryClient = this;
    NightjarInstallCrashHandlers(m_configuration, NightjarWriteClientCrashData, crashTimeDelivery,
                                 m_locations->crashReports(), m_application);
    m_systemState = std::make_unique<NightjarSystemState>(m_configuration, m_locations->systemState(), m_application);
    const QVariantMap report{{QStringLiteral("system"), NightjarSystemInfo::systemInfo(m_application)}};
    m_metadata.addMetadata(NightjarAppMetadataFromSystemInfo(report), QStringLiteral("app"));
    m_metadata.addMetadata(NightjarDeviceMetadataFromSystemInfo(report), QStringLiteral("device"));
    computeDidCrashLastLaunch();
    if (m_configuration.telemetry & TelemetryInternalErrors) {
        nightjarSetSharedInternalErrorReporter(std::make_shared<NightjarInternalErrorReporter>(
            m_configuration.apiKey.value_or(QString()), m_configuration.notifyURL().value_or(QString())));
    }
    const std::optional<QVariantMap> usage = NightjarTelemetryCreateUsage(m_configuration);
    const QVariantMap configurationDictionary = m_configuration.dictionaryRepresentation();
    NightjarJSONWriteToFileAtomically(configurationDictionary, m_locations->configuration());
    NightjarClientCrashDataPrepare(
        m_locations->flagHandledCrash(), NightjarJSONDataFromObject(configurationDictionary).value_or("{}"),
        usage ? NightjarJSONDataFromObject(*usage) : std::nullopt, m_configuration.onCrashHandler);
    m_metadata.setStorageBuffer(NightjarClientMetadataBuffer(), m_locations->metadata());
    m_state.setStorageBuffer(NightjarClientStateBuffer(), m_locations->state());
    m_breadcrumbStore.removeAllBreadcrumbs();
    setupConnectivityListener();
    m_notificationBreadcrumbs = std::make_unique<NightjarNotificationBreadcrumbs>(
        m_configuration, [this](const QString& message, const QVariantMap& metadata, int type) {
            leaveBreadcrumbWithMessage(message, metadata, type);
        });
    m_notificationBreadcrumbs->start();
    m_observations.push_back(NotificationCenter::defaultCenter().addObserver(
        QStringLiteral("NSApplicationWillTerminateNotification"), nullptr,
        [this](const Notification&) { applicationWillTerminate(); }));
    m_started = true;
    loadPlugins();

    m_sessionTracker = std::make_unique<NightjarSessionTracker>(m_configuration, m_application, m_notifier, m_locations,
                                                                [this] { return user(); });
    m_sessionTracker->startWithNotificationCenter(NotificationCenter::defaultCenter(),
                                                  nightjarRunContext ? nightjarRunContext->isForeground : true);
    addAutoBreadcrumb(BreadcrumbState, QStringLiteral("Nightjar loaded"));
    // The timer runs on the application's thread; a start from elsewhere ends the launch only
    // through markLaunchCompleted.
    if (m_configuration.launchDurationMillis != 0 && QCoreApplication::instance() &&
        QThread::currentThread() == QCoreApplication::instance()->thread()) {
        m_appLaunchTimer = new QTimer(QCoreApplication::instance());
        m_appLaunchTimer->setSingleShot(true);
        QObject::connect(m_appLaunchTimer, &QTimer::timeout, m_appLaunchTimer, [this] { markLaunchCompleted(); });
        m_appLaunchTimer->start(int(std::min<uint64_t>(m_configuration.launchDurationMillis, INT32_MAX)));
    }
    if (m_lastRunInfo && m_lastRunInfo->crashedDuringLaunch() && m_configuration.sendLaunchCrashesSynchronously)
        sendLaunchCrashSynchronously();
    if (m_eventFromLastLaunch) {
        m_eventUploader.uploadEvent(std::move(*m_eventFromLastLaunch));
        m_eventFromLastLaunch.reset();
    }
    m_eventUploader.uploadStoredEvents();
    startAppHangDetector();
}

void NightjarClient::computeDidCrashLastLaunch()
{
    bool crashed = false;
    const QString marker = m_locations->flagHandledCrash();
    if (nightjar::captureGetAppState()->crashedLastLaunch || QFile::exists(marker)) {
        nightjarLog(NightjarLogLevel::Info, QStringLiteral("Last run terminated due to a crash."));
        if (const int reportError = nightjar::captureGetAppState()->lastLaunchReportError)
            NightjarReportUnwrittenCrashReport(QString::fromLocal8Bit(strerror(reportError)));
        removeFileQuietly(marker);
        crashed = true;
    } else {
        m_eventFromLastLaunch = loadAppHangEvent();
        if (m_eventFromLastLaunch && m_eventFromLastLaunch->unhandled()) {
            nightjarLog(NightjarLogLevel::Info, QStringLiteral("Last run terminated during an app hang."));
            crashed = true;
        } else if (m_configuration.autoDetectErrors && NightjarRunContextWasKilled() && nightjarLastRunContext &&
                   nightjarLastRunContext->thermalState == 3) {
            nightjarLog(NightjarLogLevel::Info, QStringLiteral("Last run terminated during a critical thermal state."));
            if (m_configuration.enabledErrorTypes.thermalKills)
                m_eventFromLastLaunch = generateThermalKillEvent();
            crashed = true;
        }
    }
    bool duringLaunch = false;
    uint64_t count = 0;
    if (crashed && nightjarLastRunContext && nightjarLastRunContext->isLaunching) {
        duringLaunch = true;
        count = m_systemState->consecutiveLaunchCrashes() + 1;
    }
    m_systemState->setConsecutiveLaunchCrashes(count);
    m_appDidCrashLastLaunch = crashed;
    m_lastRunInfo.emplace(count, crashed, duringLaunch);
}

std::optional<NightjarEvent> NightjarClient::loadAppHangEvent()
{
    NightjarOptionalError error;
    const std::optional<QVariantMap> json = NightjarJSONDictionaryFromFile(m_locations->appHangEvent(), &error);
    if (!json) {
        const bool missing =
            error && error->domain() == QStringLiteral("NSPOSIXErrorDomain") && error->code() == ENOENT;
        if (!missing) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not read app_hang.json: %1")
                                                     .arg(error ? nightjarErrorDescription(*error) : QString()));
        }
        return std::nullopt;
    }
    NightjarEvent event = NightjarEvent::initWithJson(*json);
    if (nightjarLastRunContext && nightjarLastRunContext->isTerminating) {
        if (m_configuration.appHangThresholdMillis() == kFatalHangsOnly)
            return std::nullopt;
        if (event.session)
            ++event.session->handledCount;
        return event;
    }
    if (!event.errors.empty())
        event.errors.front().errorMessage = QStringLiteral("The app was terminated while unresponsive");
    event.handledState = NightjarHandledState(AppHang, SeverityError, true, false, std::nullopt);
    if (event.session)
        ++event.session->unhandledCount;
    return event;
}

std::optional<NightjarEvent> NightjarClient::generateThermalKillEvent()
{
    return generateEventForLastLaunch(
        NightjarError(QStringLiteral("Thermal Kill"),
                      QStringLiteral("The app was terminated by the operating system due to a critical thermal state"),
                      ErrorTypeCocoa, {}),
        NightjarHandledState::handledStateWithSeverityReason(ThermalKill));
}

std::optional<NightjarEvent> NightjarClient::generateEventForLastLaunch(const NightjarError& error,
                                                                        const NightjarHandledState& handledState)
{
    const NightjarRunContext* last = nightjarLastRunContext;
    if (!last)
        return std::nullopt;
    const QVariantMap state = NightjarJSONDictionaryFromFile(m_locations->state()).value_or(QVariantMap());
    const QVariantMap lastLaunch = m_systemState->lastLaunchState();
    const QVariantMap appSection = lastLaunch.value(QStringLiteral("app")).toMap();
    NightjarAppWithState app = NightjarAppWithState::appFromJson(appSection);
    if (appSection.value(QStringLiteral("machoUUID")).typeId() == QMetaType::QString)
        app.dsymUuid = appSection.value(QStringLiteral("machoUUID")).toString();
    app.inForeground = last->isForeground;
    app.isLaunching = last->isLaunching;
    if (const std::optional<QVariantMap> config = NightjarJSONDictionaryFromFile(m_locations->configuration()))
        app.setValuesFromConfiguration(NightjarConfiguration::fromDictionaryRepresentation(*config));
    NightjarDeviceWithState device =
        NightjarDeviceWithState::deviceFromJson(lastLaunch.value(QStringLiteral("device")).toMap());
    device.manufacturer = NightjarDeviceManufacturer();
    if (last->timestamp > 0)
        device.time = dateFromReference(last->timestamp);
    device.freeMemory = last->hostMemoryFree;
    NightjarMetadata metadata(NightjarJSONDictionaryFromFile(m_locations->metadata()).value_or(QVariantMap()));
    metadata.addMetadata(NightjarAppMemoryMetadataFromRunContext(*last), QStringLiteral("app"));
    metadata.addMetadata(NightjarDeviceMetadataFromRunContext(*last), QStringLiteral("device"));
    const NightjarUser user = NightjarUser::initWithDictionary(state.value(QStringLiteral("user")).toMap());
    std::optional<NightjarSession> session = NightjarSessionFromRunContext(app, device, user);
    if (session)
        ++session->unhandledCount;
    NightjarEvent event(app, device, handledState, user, metadata, m_breadcrumbStore.cachedBreadcrumbs(), {error}, {},
                        session);
    const QVariantMap client = state.value(QStringLiteral("client")).toMap();
    if (client.value(QStringLiteral("context")).typeId() == QMetaType::QString)
        event.context = client.value(QStringLiteral("context")).toString();
    event.featureFlagStore =
        NightjarFeatureFlagStore::fromJSON(nightjarValueFromVariant(client.value(QStringLiteral("featureFlags"))));
    return event;
}

void NightjarClient::sendLaunchCrashSynchronously()
{
    nightjarLog(NightjarLogLevel::Info, QStringLiteral("Sending launch crash synchronously."));
    auto sent = std::make_shared<std::binary_semaphore>(0);
    const auto completion = [sent] { sent->release(); };
    if (m_eventFromLastLaunch) {
        m_eventUploader.uploadEvent(std::move(*m_eventFromLastLaunch), completion);
        m_eventFromLastLaunch.reset();
    } else {
        m_eventUploader.uploadLatestStoredEvent(completion);
    }
    // The uploads run on the uploader's own thread; start goes on after 2 s whatever happened.
    sent->try_acquire_for(std::chrono::seconds(2));
}

void NightjarClient::setupConnectivityListener()
{
    const std::optional<QString> url = m_configuration.notifyURL();
    if (!url)
        return;
    NightjarConnectivity::monitorURL(*url, [this](bool connected, const QString& description) {
        if (connected) {
            m_eventUploader.uploadStoredEvents();
            if (m_sessionTracker)
                m_sessionTracker->sessionUploader().processStoredSessions();
        }
        addAutoBreadcrumb(BreadcrumbState, QStringLiteral("Connectivity changed"),
                          {{QStringLiteral("type"), description}});
    });
}

namespace {

void logPluginFailure(const NightjarPlugin& plugin, const QString& exception)
{
    nightjarLog(NightjarLogLevel::Error,
                QStringLiteral("Plugin %1 threw exception in -load: %2")
                    .arg(nightjarDemangledTypeName(QString::fromLatin1(typeid(plugin).name())), exception));
}

} // namespace

void NightjarClient::loadPlugins()
{
    if (std::shared_ptr<NightjarPlugin> reactNative = nightjarPluginOfClass("NightjarReactNativePlugin"))
        m_configuration.addPlugin(std::move(reactNative));
    for (const std::shared_ptr<NightjarPlugin>& plugin : m_configuration.plugins) {
        try {
            plugin->load(*this);
        } catch (const std::exception& exception) {
            logPluginFailure(*plugin, QString::fromUtf8(exception.what()));
        } catch (...) {
            // Not a std::exception: its type is all there is to say.
            const std::type_info* thrown = abi::__cxa_current_exception_type();
            logPluginFailure(*plugin,
                             thrown ? nightjarDemangledTypeName(QString::fromLatin1(thrown->name())) : QString());
        }
    }
}

void NightjarClient::startAppHangDetector()
{
    removeFileQuietly(m_locations->appHangEvent());
    m_appHangDetector = std::make_unique<NightjarAppHangDetector>();
    m_appHangDetector->startWithDelegate(this);
}

void NightjarClient::applicationWillTerminate()
{
    if (nightjarRunContext)
        nightjarRunContext->isTerminating = true;
    if (m_sessionTracker)
        m_sessionTracker->stopObserving();
    NightjarConnectivity::stopMonitoring();
}

void NightjarClient::markLaunchCompleted()
{
    if (m_appLaunchTimer)
        m_appLaunchTimer->stop();
    if (nightjarRunContext)
        nightjarRunContext->isLaunching = false;
    NightjarRunContextUpdateTimestamp();
}

NightjarAppWithState NightjarClient::generateAppWithState(const QVariantMap& systemInfo) const
{
    NightjarAppWithState app =
        NightjarAppWithState::appWithDictionary({{QStringLiteral("system"), systemInfo}}, m_codeBundleId);
    app.setValuesFromConfiguration(m_configuration);
    app.isLaunching = nightjarRunContext ? nightjarRunContext->isLaunching : false;
    return app;
}

NightjarDeviceWithState NightjarClient::generateDeviceWithState(const QVariantMap& systemInfo) const
{
    NightjarDeviceWithState device =
        NightjarDeviceWithState::deviceWithCrashReport({{QStringLiteral("system"), systemInfo}});
    device.time = QDateTime::currentDateTimeUtc();
    std::lock_guard lock(m_mutex);
    device.appendRuntimeInfo(m_extraRuntimeInfo);
    return device;
}

NightjarUser NightjarClient::userWithDefaultId() const
{
    return NightjarUser::withDefaultId(user(), m_application.identifier).value_or(NightjarUser());
}

void NightjarClient::notify(const std::exception& exception, const OnErrorBlock& block)
{
    const QString name = nightjarDemangledTypeName(QString::fromLatin1(typeid(exception).name()));
    const QString reason = QString::fromUtf8(exception.what());
    // A C++ exception carries no call stack: the caller's.
    notifyWithError(NightjarError(name, reason, ErrorTypeCocoa, {}),
                    NightjarHandledState::handledStateWithSeverityReason(HandledException),
                    {{QStringLiteral("nsexception"), QVariantMap{{QStringLiteral("name"), name}}},
                     {QStringLiteral("reason"), reason},
                     {QStringLiteral("type"), QStringLiteral("nsexception")}},
                    QStringLiteral("error"), currentCallStack(3), context(), std::string(exception.what()), block);
}

void NightjarClient::notify(const std::exception_ptr& exception, const OnErrorBlock& block)
{
    if (!exception)
        return;
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception& caught) {
        notify(caught, block);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Unsupported error type passed to notify: %1")
                                                .arg(type ? nightjarDemangledTypeName(QString::fromLatin1(type->name()))
                                                          : QStringLiteral("unknown")));
    }
}

void NightjarClient::notifyError(const ErrorObject& error, const OnErrorBlock& block)
{
    std::optional<QString> eventContext = context();
    if (!eventContext)
        eventContext = QStringLiteral("%1 (%2)").arg(error.domain()).arg(error.code());
    QVariantMap nserror{
        {QStringLiteral("code"), error.code()},
        {QStringLiteral("domain"), error.domain()},
        {QStringLiteral("userInfo"), NightjarJSONDictionaryWithDescriptions(error.userInfo()).value_or(QVariantMap())}};
    const QVariant reason = error.userInfo().value(QStringLiteral("NSLocalizedFailureReason"));
    if (reason.typeId() == QMetaType::QString)
        nserror.insert(QStringLiteral("reason"), reason);
    notifyWithError(NightjarError(nightjarDemangledTypeName(QString::fromLatin1(typeid(error).name())),
                                  error.localizedDescription(), ErrorTypeCocoa, {}),
                    NightjarHandledState::handledStateWithSeverityReason(HandledError), nserror,
                    QStringLiteral("nserror"), currentCallStack(3), eventContext, error, block);
}

void NightjarClient::notifyWithError(NightjarError error, NightjarHandledState state, const QVariantMap& errorMetadata,
                                     const QString& errorSection, std::vector<uintptr_t> callStack,
                                     const std::optional<QString>& eventContext, std::any original,
                                     const OnErrorBlock& block)
{
    const QVariantMap systemInfo = NightjarSystemInfo::systemInfo(m_application);
    NightjarMetadata metadata(m_metadata);
    metadata.addMetadata(errorMetadata, errorSection);
    std::vector<NightjarThread> threads;
    if (m_configuration.sendThreads == 0) {
        QVariantList addresses;
        for (uintptr_t address : callStack)
            addresses.append(qulonglong(address));
        threads = NightjarThread::allThreads(true, addresses);
    }
    error.stacktrace = NightjarStackframe::stackframesWithAddresses(callStack.data(), int(callStack.size()));
    NightjarEvent event(generateAppWithState(systemInfo), generateDeviceWithState(systemInfo), std::move(state),
                        userWithDefaultId(), metadata, m_breadcrumbStore.breadcrumbs(), {std::move(error)},
                        std::move(threads), std::nullopt);
    if (NightjarConfiguration::isValidApiKey(m_configuration.apiKey))
        event.setApiKey(*m_configuration.apiKey);
    event.context = eventContext;
    event.originalError = std::move(original);
    notifyInternal(std::move(event), block);
}

void NightjarClient::notifyInternal(NightjarEvent event, const OnErrorBlock& block)
{
    const QString errorClass = event.errors.empty() ? QString() : event.errors.front().errorClass;
    if (m_configuration.shouldDiscardErrorClass(errorClass)) {
        nightjarLog(NightjarLogLevel::Info,
                    QStringLiteral("Discarding event because errorClass \"%1\" matched configuration.discardClasses")
                        .arg(errorClass));
        return;
    }
    if (nightjarRunContext) {
        event.metadata().addMetadata(NightjarAppMemoryMetadataFromRunContext(*nightjarRunContext),
                                     QStringLiteral("app"));
        event.metadata().addMetadata(NightjarDeviceMetadataFromRunContext(*nightjarRunContext),
                                     QStringLiteral("device"));
    }
    if (event.featureFlagStore.count() == 0) {
        std::lock_guard lock(m_mutex);
        event.featureFlagStore = m_featureFlagStore;
    }
    event.setUser(userWithDefaultId());
    const bool wasUnhandled = event.unhandled();
    if (block) {
        try {
            if (!block(event))
                return;
        } catch (const std::exception& exception) {
            nightjarLog(NightjarLogLevel::Error,
                        QStringLiteral("Error from onError callback: %1").arg(QString::fromUtf8(exception.what())));
        } catch (...) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Error from onError callback: unknown exception"));
        }
    }
    if (event.unhandled() != wasUnhandled)
        event.notifyUnhandledOverridden();
    if (m_sessionTracker) {
        m_sessionTracker->incrementEventCount(event.unhandled());
        event.session = m_sessionTracker->runningSession();
    }
    event.usage = NightjarTelemetryCreateUsage(m_configuration);

    QVariantMap breadcrumb{
        {QStringLiteral("errorClass"), event.errors.empty() ? QString() : event.errors.front().errorClass},
        {QStringLiteral("unhandled"), event.unhandled()},
        {QStringLiteral("severity"), NightjarFormatSeverity(event.severity())}};
    if (!event.errors.empty() && !event.errors.front().errorMessage.isEmpty())
        breadcrumb.insert(QStringLiteral("name"), event.errors.front().errorMessage);
    const QString breadcrumbMessage = breadcrumb.value(QStringLiteral("errorClass")).toString();
    if (event.unhandled()) {
        m_eventUploader.storeEvent(event);
        m_eventUploader.uploadStoredEventsAfterDelay(1.0);
    } else {
        m_eventUploader.uploadEvent(std::move(event));
    }
    addAutoBreadcrumb(BreadcrumbError, breadcrumbMessage, breadcrumb);
}

void NightjarClient::addAutoBreadcrumb(int type, const QString& message, const QVariantMap& metadata)
{
    if (m_configuration.shouldRecordBreadcrumbType(type))
        leaveBreadcrumbWithMessage(message, metadata, type);
}

void NightjarClient::leaveBreadcrumbWithMessage(const QString& message)
{
    leaveBreadcrumbWithMessage(message, std::nullopt, BreadcrumbManual);
}

void NightjarClient::leaveBreadcrumbWithMessage(const QString& message, const std::optional<QVariantMap>& metadata,
                                                int type)
{
    const std::optional<QVariantMap> safe = NightjarJSONDictionaryWithDescriptions(metadata.value_or(QVariantMap()));
    if (metadata && safe != metadata) {
        nightjarLog(
            NightjarLogLevel::Warn,
            QStringLiteral("Breadcrumb metadata is not a valid JSON object: %1").arg(nightjarDescription(*metadata)));
    }
    NightjarBreadcrumb breadcrumb;
    breadcrumb.message = message;
    breadcrumb.metadata = safe.value_or(QVariantMap());
    breadcrumb.type = type;
    m_breadcrumbStore.addBreadcrumb(std::move(breadcrumb));
    NightjarRunContextUpdateTimestamp();
}

void NightjarClient::leaveBreadcrumbForNotificationName(const QString& name)
{
    if (m_notificationBreadcrumbs)
        m_notificationBreadcrumbs->startListeningForNotification(name);
}

void NightjarClient::leaveNetworkRequestBreadcrumb(const NightjarNetworkRequest& request)
{
    if (!(m_configuration.enabledBreadcrumbTypes & EnabledBreadcrumbRequest))
        return;
    if (std::optional<NightjarBreadcrumb> breadcrumb = NightjarNetworkBreadcrumb(request)) {
        m_breadcrumbStore.addBreadcrumb(std::move(*breadcrumb));
        NightjarRunContextUpdateTimestamp();
    }
}

std::vector<NightjarBreadcrumb> NightjarClient::breadcrumbs() const { return m_breadcrumbStore.breadcrumbs(); }

void NightjarClient::startSession()
{
    if (m_sessionTracker)
        m_sessionTracker->startNewSession();
}

void NightjarClient::pauseSession()
{
    if (m_sessionTracker)
        m_sessionTracker->pauseSession();
}

bool NightjarClient::resumeSession() { return m_sessionTracker && m_sessionTracker->resumeSession(); }

std::optional<NightjarSession> NightjarClient::session() const
{
    return m_sessionTracker ? m_sessionTracker->runningSession() : std::nullopt;
}

NightjarUser NightjarClient::user() const
{
    std::lock_guard lock(m_mutex);
    return m_configuration.user();
}

void NightjarClient::setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                             const std::optional<QString>& name)
{
    NightjarUser updated;
    {
        std::lock_guard lock(m_mutex);
        m_configuration.setUser(id, email, name);
        updated = m_configuration.user();
        m_state.clearMetadataFromSection(QStringLiteral("user"));
        m_state.addMetadata(updated.toJson(), QStringLiteral("user"));
    }
    notifyObserver(NightjarClientObserverUpdateUser, updated);
}

std::optional<QString> NightjarClient::context() const
{
    std::lock_guard lock(m_mutex);
    return m_configuration.context;
}

void NightjarClient::setContext(const std::optional<QString>& newContext)
{
    {
        std::lock_guard lock(m_mutex);
        m_configuration.context = newContext;
        m_state.addMetadata(newContext ? QVariant(*newContext) : nightjarJSONNull(), QStringLiteral("context"),
                            QStringLiteral("client"));
    }
    notifyObserver(NightjarClientObserverUpdateContext, newContext);
}

void NightjarClient::writeFeatureFlagsToState()
{
    m_state.addMetadata(nightjarVariantFromValue(*m_featureFlagStore.toJSON()), QStringLiteral("featureFlags"),
                        QStringLiteral("client"));
}

void NightjarClient::addFeatureFlag(const QString& name, const std::optional<QString>& variant)
{
    addFeatureFlags({NightjarFeatureFlag(name, variant)});
}

void NightjarClient::addFeatureFlags(const QList<NightjarFeatureFlag>& flags)
{
    {
        std::lock_guard lock(m_mutex);
        m_featureFlagStore.addFeatureFlags(flags);
        writeFeatureFlagsToState();
    }
    for (const NightjarFeatureFlag& flag : flags)
        notifyObserver(NightjarClientObserverAddFeatureFlag, flag);
}

void NightjarClient::clearFeatureFlag(const QString& name)
{
    {
        std::lock_guard lock(m_mutex);
        m_featureFlagStore.clearFeatureFlag(name);
        writeFeatureFlagsToState();
    }
    notifyObserver(NightjarClientObserverClearFeatureFlag, name);
}

void NightjarClient::clearFeatureFlags()
{
    {
        std::lock_guard lock(m_mutex);
        m_featureFlagStore.clearAll();
        writeFeatureFlagsToState();
    }
    notifyObserver(NightjarClientObserverClearFeatureFlag, std::any());
}

void NightjarClient::setCodeBundleId(const QString& codeBundleId)
{
    {
        std::lock_guard lock(m_mutex);
        m_codeBundleId = codeBundleId;
    }
    m_metadata.addMetadata(codeBundleId, QStringLiteral("codeBundleId"), QStringLiteral("app"));
    if (m_systemState)
        m_systemState->setCodeBundleId(codeBundleId);
    if (m_sessionTracker)
        m_sessionTracker->setCodeBundleId(codeBundleId);
}

void NightjarClient::addRuntimeVersionInfo(const QString& value, const QString& key)
{
    if (m_sessionTracker)
        m_sessionTracker->addRuntimeVersionInfo(value, key);
    QVariantMap info;
    {
        std::lock_guard lock(m_mutex);
        if (!value.isEmpty() && !key.isEmpty())
            m_extraRuntimeInfo.insert(key, value);
        info = m_extraRuntimeInfo;
    }
    m_metadata.addMetadata(info, QStringLiteral("extraRuntimeInfo"), QStringLiteral("device"));
}

void NightjarClient::notifyObserver(NightjarClientObserverEvent event, const std::any& value)
{
    Observer observer;
    {
        std::lock_guard lock(m_mutex);
        observer = m_observer;
    }
    if (observer)
        observer(event, value);
}

void NightjarClient::setObserver(Observer observer)
{
    {
        std::lock_guard lock(m_mutex);
        m_observer = observer;
    }
    if (!observer) {
        m_metadata.setObserver({});
        return;
    }
    observer(NightjarClientObserverUpdateContext, context());
    observer(NightjarClientObserverUpdateUser, user());
    observer(NightjarClientObserverUpdateMetadata, static_cast<const NightjarMetadata*>(&m_metadata));
    m_metadata.setObserver(
        [this](const NightjarMetadata& metadata) { notifyObserver(NightjarClientObserverUpdateMetadata, &metadata); });
    QList<NightjarFeatureFlag> flags;
    {
        std::lock_guard lock(m_mutex);
        flags = m_featureFlagStore.allFlags();
    }
    for (const NightjarFeatureFlag& flag : flags)
        observer(NightjarClientObserverAddFeatureFlag, flag);
}

void NightjarClient::appHangDetected(const QDateTime& date, const std::vector<NightjarThread>& threads,
                                     const QVariantMap& systemInfo)
{
    NightjarError error(QStringLiteral("App Hang"),
                        QStringLiteral("The app's main thread failed to respond to an event within %1 milliseconds")
                            .arg(m_configuration.appHangThresholdMillis()),
                        ErrorTypeCocoa,
                        threads.empty() ? std::vector<NightjarStackframe>() : threads.front().stacktrace);
    NightjarDeviceWithState device = generateDeviceWithState(systemInfo);
    device.time = date;
    NightjarMetadata metadata(m_metadata);
    if (nightjarRunContext) {
        metadata.addMetadata(NightjarAppMemoryMetadataFromRunContext(*nightjarRunContext), QStringLiteral("app"));
        metadata.addMetadata(NightjarDeviceMetadataFromRunContext(*nightjarRunContext), QStringLiteral("device"));
    }
    NightjarEvent event(generateAppWithState(systemInfo), device,
                        NightjarHandledState(AppHang, SeverityWarning, false, false, std::nullopt), userWithDefaultId(),
                        metadata, m_breadcrumbStore.breadcrumbsBeforeDate(date), {error}, threads,
                        m_sessionTracker ? m_sessionTracker->runningSession() : std::nullopt);
    event.context = context();
    {
        std::lock_guard lock(m_mutex);
        event.featureFlagStore = m_featureFlagStore;
    }
    event.symbolicateIfNeeded();
    NightjarOptionalError writeError;
    if (!NightjarJSONWriteToFileAtomically(event.toJsonWithRedactedKeys(m_configuration.redactedKeys),
                                           m_locations->appHangEvent(), &writeError)) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not write app_hang.json: %1")
                                                 .arg(writeError ? nightjarErrorDescription(*writeError) : QString()));
    }
    std::lock_guard lock(m_appHangMutex);
    m_appHangEvent = std::move(event);
}

void NightjarClient::appHangEnded()
{
    if (::remove(m_locations->appHangEvent().toLocal8Bit().constData()) != 0 && errno != ENOENT) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not delete app_hang.json: %1")
                                                 .arg(nightjarErrorDescription(nightjarPosixError(errno))));
    }
    std::optional<NightjarEvent> event;
    {
        std::lock_guard lock(m_appHangMutex);
        event = std::exchange(m_appHangEvent, std::nullopt);
    }
    if (event && m_configuration.appHangThresholdMillis() != kFatalHangsOnly)
        notifyInternal(std::move(*event));
}
