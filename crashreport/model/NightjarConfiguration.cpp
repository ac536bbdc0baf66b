/*
 * Holds the crash reporter's settings, checks them as they are set, and converts them from and to
 * dictionaries. Loading takes the known keys out of a working copy and sends numbers that have
 * limits through the checked setters, which log a bad value and keep the former one. Copies share
 * callback lists and feature flags through shared pointers, so a callback added to one copy
 * appears in the others, while metadata is separate. User changes can also write to the persisted
 * user, so the order in which settings are applied matters. The query methods turn the stored
 * fields into yes-or-no decisions for events and breadcrumbs.
 */
#include "crashreport/model/NightjarConfiguration.h"

#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarLog.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <stdexcept>

#ifndef KESTRIN_CRASH_NOTIFY_URL
#define KESTRIN_CRASH_NOTIFY_URL ""
#endif
#ifndef KESTRIN_CRASH_SESSIONS_URL
#define KESTRIN_CRASH_SESSIONS_URL ""
#endif

namespace {

constexpr uint64_t kMinimumAppHangThreshold = 250;
constexpr uint64_t kMaximumBreadcrumbs = 500;

void logInvalidValue(const QString& option, const QString& requirement, uint64_t value)
{
    // The two strings are filled in by one call, so a percent sequence inside either is not
    // replaced again; the number then takes the remaining %3.
    nightjarLog(NightjarLogLevel::Error,
                QStringLiteral("Invalid configuration value detected. Option %1 should be %2. Supplied value is %3")
                    .arg(option, requirement)
                    .arg(value));
}

bool isValidURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

// Reads and removes a key of the application dictionary.
QVariant take(QVariantMap& dictionary, const char* key) { return dictionary.take(QLatin1String(key)); }

bool isNumber(const QVariant& value)
{
    // The type is tested because QVariant would also convert strings and booleans to numbers;
    // those are not accepted as numeric settings.
    const int type = value.typeId();
    return type == QMetaType::LongLong || type == QMetaType::ULongLong || type == QMetaType::Int ||
           type == QMetaType::Double;
}

// A list whose every element is a string; nothing otherwise.
std::optional<QStringList> stringList(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList strings;
    for (const QVariant& element : value.toList()) {
        // One element of another type rejects the whole list, so a caller keeps its present
        // setting and never gets a partial list.
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

std::vector<NightjarClassMatcher> matchers(const QStringList& strings)
{
    // Each string becomes the QString alternative of the variant, so rules loaded from a
    // dictionary match as exact text and not as patterns.
    return std::vector<NightjarClassMatcher>(strings.begin(), strings.end());
}

} // namespace

NightjarEndpointConfiguration::NightjarEndpointConfiguration()
    : notify(QStringLiteral(KESTRIN_CRASH_NOTIFY_URL)), sessions(QStringLiteral(KESTRIN_CRASH_SESSIONS_URL))
{}

// Starts with the user persisted earlier. Every construction from a key therefore reads the
// persisted user, including the temporary one in copy().
NightjarConfiguration::NightjarConfiguration(const std::optional<QString>& key)
    : apiKey(key), m_user(NightjarGetPersistedUser())
{}

// Copying the shared pointers shares the callback lists and the flag store; only the metadata is
// cloned. A new field must be added to this list by hand, otherwise copies silently get its
// default value.
NightjarConfiguration::NightjarConfiguration(const NightjarConfiguration& other)
    : autoDetectErrors(other.autoDetectErrors), reportBackgroundAppHangs(other.reportBackgroundAppHangs),
      autoTrackSessions(other.autoTrackSessions), sendLaunchCrashesSynchronously(other.sendLaunchCrashesSynchronously),
      attemptDeliveryOnCrash(other.attemptDeliveryOnCrash), apiKey(other.apiKey), releaseStage(other.releaseStage),
      enabledReleaseStages(other.enabledReleaseStages), redactedKeys(other.redactedKeys),
      discardClasses(other.discardClasses), context(other.context), appVersion(other.appVersion),
      bundleVersion(other.bundleVersion), appType(other.appType), sendThreads(other.sendThreads),
      onCrashHandler(other.onCrashHandler), launchDurationMillis(other.launchDurationMillis),
      enabledBreadcrumbTypes(other.enabledBreadcrumbTypes), maxStringValueLength(other.maxStringValueLength),
      telemetry(other.telemetry), enabledErrorTypes(other.enabledErrorTypes), plugins(other.plugins),
      m_appHangThresholdMillis(other.m_appHangThresholdMillis), m_maxPersistedEvents(other.m_maxPersistedEvents),
      m_maxPersistedSessions(other.m_maxPersistedSessions), m_maxBreadcrumbs(other.m_maxBreadcrumbs),
      m_endpoints(other.m_endpoints), m_persistUser(other.m_persistUser), m_user(other.m_user),
      m_onSend(other.m_onSend), m_onSession(other.m_onSession), m_onBreadcrumb(other.m_onBreadcrumb),
      m_featureFlags(other.m_featureFlags), m_metadata(std::make_shared<NightjarMetadata>(*other.m_metadata))
{}

NightjarConfiguration NightjarConfiguration::copy() const
{
    NightjarConfiguration made(*this);
    // Supplies the defaults that the checked members are reset to before their setters run. A
    // value that a setter refuses then falls back to the default and does not survive from the
    // source.
    const NightjarConfiguration fresh(apiKey);
    made.m_appHangThresholdMillis = fresh.m_appHangThresholdMillis;
    made.m_maxPersistedEvents = fresh.m_maxPersistedEvents;
    made.m_maxPersistedSessions = fresh.m_maxPersistedSessions;
    made.m_maxBreadcrumbs = fresh.m_maxBreadcrumbs;
    made.m_endpoints = fresh.m_endpoints;
    made.m_persistUser = fresh.m_persistUser;
    made.m_user = fresh.m_user;
    made.setAppHangThresholdMillis(m_appHangThresholdMillis);
    made.setMaxPersistedEvents(m_maxPersistedEvents);
    made.setMaxPersistedSessions(m_maxPersistedSessions);
    made.setMaxBreadcrumbs(m_maxBreadcrumbs);
    // This writes to the persisted user. With persistence on, it first stores the user that fresh
    // read, and setUser below then stores this configuration's own. With it off, it stores an
    // empty user, and setUser changes only the copy.
    made.setPersistUser(m_persistUser);
    made.setUser(m_user.id(), m_user.email(), m_user.name());
    // Endpoints stored through setEndpointsUnchecked get their first check here; an invalid one is
    // empty in the copy while the source keeps it.
    made.setEndpoints(m_endpoints);
    return made;
}

void NightjarConfiguration::addPlugin(std::shared_ptr<NightjarPlugin> plugin)
{
    // Compares pointers, so two separate instances of the same plug-in class are both kept. A null
    // plug-in is ignored.
    if (plugin && std::find(plugins.begin(), plugins.end(), plugin) == plugins.end())
        plugins.push_back(std::move(plugin));
}

void NightjarConfiguration::setAppHangThresholdMillis(uint64_t value)
{
    // 249 is refused and leaves the former threshold in force; 250 is the smallest value taken.
    // There is no upper limit, so AppHangThresholdFatalOnly passes.
    if (value < kMinimumAppHangThreshold) {
        logInvalidValue(QStringLiteral("appHangThresholdMillis"), QStringLiteral("greater than or equal to 250"),
                        value);
        return;
    }
    m_appHangThresholdMillis = value;
}

void NightjarConfiguration::setMaxPersistedEvents(uint64_t value)
{
    // Only zero is refused, with the former limit kept; there is no upper bound.
    if (value == 0) {
        logInvalidValue(QStringLiteral("maxPersistedEvents"), QStringLiteral("a non-zero integer"), value);
        return;
    }
    m_maxPersistedEvents = value;
}

void NightjarConfiguration::setMaxPersistedSessions(uint64_t value)
{
    if (value == 0) {
        logInvalidValue(QStringLiteral("maxPersistedSessions"), QStringLiteral("a non-zero integer"), value);
        return;
    }
    m_maxPersistedSessions = value;
}

void NightjarConfiguration::setMaxBreadcrumbs(uint64_t value)
{
    // Zero is allowed here, unlike for the persisted limits: 0 and 500 are taken, 501 is logged
    // and the former value stays.
    if (value > kMaximumBreadcrumbs) {
        logInvalidValue(QStringLiteral("maxBreadcrumbs"),
                        QStringLiteral("an integer between 0-%1").arg(kMaximumBreadcrumbs), value);
        return;
    }
    m_maxBreadcrumbs = value;
}

void NightjarConfiguration::setEndpoints(const NightjarEndpointConfiguration& endpoints)
{
    // An empty endpoint is a build's "no service" (the default without configured URLs): it turns off
    // what uses it without a word at every start.
    if (endpoints.notify.isEmpty() || isValidURL(endpoints.notify)) {
        m_endpoints.notify = endpoints.notify;
    } else {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Invalid URL supplied for notify endpoint"));
        // Cleared and not left at its former value, unlike the numeric setters. The two endpoints
        // are judged separately, so a bad one does not affect the other.
        m_endpoints.notify.clear();
    }
    if (endpoints.sessions.isEmpty() || isValidURL(endpoints.sessions)) {
        m_endpoints.sessions = endpoints.sessions;
    } else {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Invalid URL supplied for session endpoint"));
        m_endpoints.sessions.clear();
    }
}

void NightjarConfiguration::setPersistUser(bool persist)
{
    m_persistUser = persist;
    // Turning persistence off overwrites the stored user with an empty one, but m_user stays in
    // use for this configuration. Turning it on stores the current user at once, without waiting
    // for the next setUser.
    NightjarSetPersistedUser(persist ? m_user : NightjarUser());
}

void NightjarConfiguration::setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                                    const std::optional<QString>& name)
{
    // setUser takes the email before the name, but the constructor is given the name first. All
    // three are optional strings, so the compiler would not notice a swap.
    m_user = NightjarUser(id, name, email);
    if (m_persistUser)
        NightjarSetPersistedUser(m_user);
}

template <typename Block>
NightjarConfiguration::CallbackHandle NightjarConfiguration::add(CallbackList<Block>& list, Block block)
{
    // Only the address of this integer matters, as the entry's identity. The list keeps a
    // reference too, so the address cannot be reused for another entry while this one is
    // registered, even if the caller drops its handle.
    CallbackHandle handle = std::make_shared<int>(0);
    list.entries.emplace_back(handle, std::move(block));
    return handle;
}

// Finds the entry by handle identity. A null handle, one already removed, or one from a different
// list matches nothing and ends in the log line.
template <typename Block>
void NightjarConfiguration::remove(CallbackList<Block>& list, const CallbackHandle& handle, const char* operation)
{
    for (auto it = list.entries.begin(); it != list.entries.end(); ++it) {
        if (handle && it->first == handle) {
            list.entries.erase(it);
            // Must leave at once: erasing the entry invalidates the iterator that the loop would
            // advance.
            return;
        }
    }
    nightjarLog(NightjarLogLevel::Error,
                QStringLiteral("Invalid object type passed to %1").arg(QLatin1String(operation)));
}

NightjarConfiguration::CallbackHandle NightjarConfiguration::addOnSendErrorBlock(OnSendErrorBlock block)
{
    // The list is shared, so the block also takes effect in copies made before this call.
    return add(*m_onSend, std::move(block));
}

NightjarConfiguration::CallbackHandle NightjarConfiguration::addOnSessionBlock(OnSessionBlock block)
{
    return add(*m_onSession, std::move(block));
}

NightjarConfiguration::CallbackHandle NightjarConfiguration::addOnBreadcrumbBlock(OnBreadcrumbBlock block)
{
    return add(*m_onBreadcrumb, std::move(block));
}

void NightjarConfiguration::removeOnSendError(const CallbackHandle& handle)
{
    remove(*m_onSend, handle, "removeOnSendError:");
}

void NightjarConfiguration::removeOnSession(const CallbackHandle& handle)
{
    remove(*m_onSession, handle, "removeOnSession:");
}

void NightjarConfiguration::removeOnBreadcrumb(const CallbackHandle& handle)
{
    remove(*m_onBreadcrumb, handle, "removeOnBreadcrumb:");
}

// Returns a copy of the blocks in the order they were added. Adding or removing a callback while
// the caller runs through the result does not disturb its iteration.
std::vector<NightjarConfiguration::OnSendErrorBlock> NightjarConfiguration::onSendBlocks() const
{
    std::vector<OnSendErrorBlock> blocks;
    for (const auto& entry : m_onSend->entries)
        blocks.push_back(entry.second);
    return blocks;
}

std::vector<NightjarConfiguration::OnSessionBlock> NightjarConfiguration::onSessionBlocks() const
{
    std::vector<OnSessionBlock> blocks;
    for (const auto& entry : m_onSession->entries)
        blocks.push_back(entry.second);
    return blocks;
}

std::vector<NightjarConfiguration::OnBreadcrumbBlock> NightjarConfiguration::onBreadcrumbBlocks() const
{
    std::vector<OnBreadcrumbBlock> blocks;
    for (const auto& entry : m_onBreadcrumb->entries)
        blocks.push_back(entry.second);
    return blocks;
}

bool NightjarConfiguration::isValidApiKey(const std::optional<QString>& key)
{
    if (!key || key->size() != 32)
        return false;
    // Uppercasing first lets one set of digits cover both cases, so "ab" and "AB" are equally
    // accepted.
    for (const QChar c : key->toUpper()) {
        if (!QStringLiteral("0123456789ABCDEF").contains(c))
            return false;
    }
    return true;
}

void NightjarConfiguration::validate() const
{
    if (!apiKey || apiKey->isEmpty())
        throw std::invalid_argument("No Nightjar API key has been provided");
    // The check above has thrown for a missing key, so dereferencing apiKey in the message is
    // valid. A malformed key only produces a warning and does not stop the caller.
    if (!isValidApiKey(apiKey)) {
        nightjarLog(
            NightjarLogLevel::Warn,
            QStringLiteral("Invalid apiKey: expected a 32-character hexademical string, got \"%1\"").arg(*apiKey));
    }
}

std::optional<QString> NightjarConfiguration::notifyURL() const
{
    // Only emptiness is tested. A URL stored through setEndpointsUnchecked is returned as it
    // stands until setEndpoints or copy() has checked it.
    return m_endpoints.notify.isEmpty() ? std::nullopt : std::optional<QString>(m_endpoints.notify);
}

std::optional<QString> NightjarConfiguration::sessionURL() const
{
    return m_endpoints.sessions.isEmpty() ? std::nullopt : std::optional<QString>(m_endpoints.sessions);
}

// The first matching rule decides. A text rule must equal the whole class name, case included,
// while a pattern may match anywhere: for "MyError", the text "Error" does not match but the
// pattern "Error" does.
bool NightjarConfiguration::shouldDiscardErrorClass(const QString& errorClass) const
{
    for (const NightjarClassMatcher& matcher : discardClasses) {
        if (const auto* text = std::get_if<QString>(&matcher)) {
            if (*text == errorClass)
                return true;
        } else if (std::get<QRegularExpression>(matcher).match(errorClass).hasMatch()) {
            return true;
        }
    }
    return false;
}

bool NightjarConfiguration::shouldSendForReleaseStage() const
{
    // An unset or empty set of stages permits every stage. With a non-empty set, a missing release
    // stage is looked up as an empty string, so it is normally refused.
    return !enabledReleaseStages || enabledReleaseStages->isEmpty() ||
           enabledReleaseStages->contains(releaseStage.value_or(QString()));
}

bool NightjarConfiguration::shouldRecordBreadcrumbType(int type) const
{
    // Manual breadcrumbs have no bit, so they pass before the mask is looked at, even when the
    // mask is zero.
    if (type == 0)
        return true;
    // The range check also keeps the index within the eight entries of the table below.
    if (type < 0 || type > 7 || enabledBreadcrumbTypes == 0)
        return false;
    // Type codes error 1, log 2, navigation 3, process 4, request 5, state 6, user 7.
    const uint64_t bits[] = {0,
                             EnabledBreadcrumbError,
                             EnabledBreadcrumbLog,
                             EnabledBreadcrumbNavigation,
                             EnabledBreadcrumbProcess,
                             EnabledBreadcrumbRequest,
                             EnabledBreadcrumbState,
                             EnabledBreadcrumbUser};
    // The table is needed because the bits do not follow the order of the type codes. With a mask
    // of 10 (state 2 plus log 8), type 6 gives 10 & 2 = 2 and is recorded, while type 1 gives 10 &
    // 128 = 0 and is not.
    return (enabledBreadcrumbTypes & bits[type]) != 0;
}

NightjarConfiguration NightjarConfiguration::loadConfig()
{
    const QString path = qEnvironmentVariable("KESTRIN_CRASH_CONFIG");
    // A path in the environment variable replaces the resource entirely: if that file cannot be
    // opened, the defaults are used and the resource is not tried.
    QFile file(path.isEmpty() ? QStringLiteral(":/bundle/nightjar.json") : path);
    if (!file.open(QIODevice::ReadOnly))
        return loadConfig(std::nullopt);
    return loadConfig(NightjarJSONDictionaryFromData(file.readAll()));
}

NightjarConfiguration NightjarConfiguration::loadConfig(const std::optional<QVariantMap>& source)
{
    // A working copy from which each known key is removed as it is read; what remains at the end
    // is reported as unexpected.
    QVariantMap dictionary = source.value_or(QVariantMap());
    const QVariant key = take(dictionary, "apiKey");
    // A missing key is accepted here and left for validate() to refuse; only a key of another type
    // throws during loading.
    if (key.isValid() && key.typeId() != QMetaType::QString)
        throw std::invalid_argument("Nightjar apiKey must be a string");
    NightjarConfiguration config(key.isValid() ? std::optional<QString>(key.toString()) : std::nullopt);

    // The key is taken out even when its value is not a boolean. Such a value leaves the default
    // in place and is not listed among the unexpected ones.
    auto boolean = [&dictionary](const char* name, bool& field) {
        const QVariant value = take(dictionary, name);
        if (value.typeId() == QMetaType::Bool)
            field = value.toBool();
    };
    boolean("attemptDeliveryOnCrash", config.attemptDeliveryOnCrash);
    boolean("autoDetectErrors", config.autoDetectErrors);
    boolean("autoTrackSessions", config.autoTrackSessions);
    const QVariant persist = take(dictionary, "persistUser");
    // Uses the setter for its side effect: loading false empties the persisted user, and loading
    // true writes back the user that the constructor read.
    if (persist.typeId() == QMetaType::Bool)
        config.setPersistUser(persist.toBool());
    boolean("sendLaunchCrashesSynchronously", config.sendLaunchCrashesSynchronously);

    const QVariant endpoints = take(dictionary, "endpoints");
    if (endpoints.typeId() == QMetaType::QVariantMap) {
        // Starts from the current endpoints, so a dictionary that names only one of them leaves
        // the other at its default.
        NightjarEndpointConfiguration stored = config.endpoints();
        const QVariantMap map = endpoints.toMap();
        if (map.value(QStringLiteral("notify")).typeId() == QMetaType::QString)
            stored.notify = map.value(QStringLiteral("notify")).toString();
        if (map.value(QStringLiteral("sessions")).typeId() == QMetaType::QString) {
            stored.sessions = map.value(QStringLiteral("sessions")).toString();
        }
        // Stored without the URL check, which copy() applies later.
        config.setEndpointsUnchecked(stored);
    }

    // Passes the number to a function so that settings with limits use their checked setters. A
    // maxBreadcrumbs of 501 is logged and the default of 100 stays, whereas launchDurationMillis
    // and maxStringValueLength are assigned directly.
    auto number = [&dictionary](const char* name, const std::function<void(uint64_t)>& set) {
        const QVariant value = take(dictionary, name);
        if (isNumber(value))
            set(value.toULongLong());
    };
    number("launchDurationMillis", [&config](uint64_t v) { config.launchDurationMillis = v; });
    number("maxBreadcrumbs", [&config](uint64_t v) { config.setMaxBreadcrumbs(v); });
    number("maxPersistedEvents", [&config](uint64_t v) { config.setMaxPersistedEvents(v); });
    number("maxPersistedSessions", [&config](uint64_t v) { config.setMaxPersistedSessions(v); });
    number("maxStringValueLength", [&config](uint64_t v) { config.maxStringValueLength = v; });

    const QVariant threads = take(dictionary, "sendThreads");
    if (threads.typeId() == QMetaType::QString) {
        // Lowercased so that "unhandledOnly" and "UNHANDLEDONLY" both give 1. An unknown policy
        // changes nothing, leaving the default 0.
        const QString policy = threads.toString().toLower();
        if (policy == QStringLiteral("unhandledonly"))
            config.sendThreads = 1;
        if (policy == QStringLiteral("always"))
            config.sendThreads = 0;
        if (policy == QStringLiteral("never"))
            config.sendThreads = 2;
    }

    // A missing or non-string value keeps the field's default, such as "production" for
    // releaseStage and "linux" for appType.
    auto text = [&dictionary](const char* name, std::optional<QString>& field) {
        const QVariant value = take(dictionary, name);
        if (value.typeId() == QMetaType::QString)
            field = value.toString();
    };
    text("appType", config.appType);
    text("appVersion", config.appVersion);
    text("bundleVersion", config.bundleVersion);
    text("releaseStage", config.releaseStage);

    if (const auto list = stringList(take(dictionary, "discardClasses")))
        config.discardClasses = matchers(*list);
    // If the list is rejected for a non-string element, the set stays unset, and
    // shouldSendForReleaseStage() then permits every stage.
    if (const auto list = stringList(take(dictionary, "enabledReleaseStages"))) {
        config.enabledReleaseStages = QSet<QString>(list->begin(), list->end());
    }
    // Replaces the default rule and does not add to it: a list without "password" stops that key
    // from being a redaction rule, and an empty list leaves no rules.
    if (const auto list = stringList(take(dictionary, "redactedKeys")))
        config.redactedKeys = matchers(*list);

    boolean("reportBackgroundAppHangs", config.reportBackgroundAppHangs);
    number("appHangThresholdMillis", [&config](uint64_t v) { config.setAppHangThresholdMillis(v); });

    // Every supported key has been taken by now, whatever its type. A newly supported key must be
    // read before this point, or it will be reported as ignored.
    if (!dictionary.isEmpty()) {
        nightjarLog(NightjarLogLevel::Warn,
                    QStringLiteral("Ignoring unexpected Info.plist values: %1")
                        .arg(QString::fromUtf8(
                            NightjarJSONDataFromObject(NightjarSanitizeDictionary(dictionary)).value_or("{}"))));
    }
    return config;
}

// Fields without a value are left out and not written as empty, so that reading the dictionary
// back gives them no value again.
QVariantMap NightjarConfiguration::dictionaryRepresentation() const
{
    QVariantMap dictionary;
    if (appType)
        dictionary.insert(QStringLiteral("appType"), *appType);
    if (appVersion)
        dictionary.insert(QStringLiteral("appVersion"), *appVersion);
    if (bundleVersion)
        dictionary.insert(QStringLiteral("bundleVersion"), *bundleVersion);
    if (context)
        dictionary.insert(QStringLiteral("context"), *context);
    if (enabledReleaseStages) {
        QStringList stages(enabledReleaseStages->begin(), enabledReleaseStages->end());
        // QSet has no fixed order; sorting gives the same output for the same stages, so
        // production and beta are written as beta, production.
        stages.sort();
        // A QVariantList and not a QStringList, because stringList() accepts only that type when
        // the dictionary is read back.
        QVariantList list;
        for (const QString& stage : stages)
            list.append(stage);
        dictionary.insert(QStringLiteral("enabledReleaseStages"), list);
    }
    if (releaseStage)
        dictionary.insert(QStringLiteral("releaseStage"), *releaseStage);
    return dictionary;
}

NightjarConfiguration NightjarConfiguration::fromDictionaryRepresentation(const QVariantMap& dictionary)
{
    // Carries no API key. Settings that the dictionary does not cover keep their constructor
    // defaults.
    NightjarConfiguration config(std::nullopt);
    auto text = [&dictionary](const char* key) -> std::optional<QString> {
        const QVariant value = dictionary.value(QLatin1String(key));
        if (value.typeId() != QMetaType::QString)
            return std::nullopt;
        return value.toString();
    };
    // Assigned even when the key is missing, which clears the constructor's defaults. Without a
    // stored "releaseStage" the result has none, and not "production", unlike in loadConfig.
    config.appType = text("appType");
    config.appVersion = text("appVersion");
    config.bundleVersion = text("bundleVersion");
    config.context = text("context");
    config.releaseStage = text("releaseStage");
    if (const auto list = stringList(dictionary.value(QStringLiteral("enabledReleaseStages")))) {
        config.enabledReleaseStages = QSet<QString>(list->begin(), list->end());
    }
    return config;
}
