/*
 * Turns crash reports and stored event JSON into events, and events back into JSON with values
 * under redacted keys replaced. A crash report goes one of two ways: one that carries "user.event"
 * is read as stored JSON, any other is assembled section by section from the raw report. Assembly
 * works in a fixed order, because the session is built from the finished app, device and user, and
 * the handled state needs the final error class. Redaction is a recursion between dictionaries and
 * lists. The size reduction methods change the event in place, so they take effect in JSON made
 * after them.
 */
#include "crashreport/reports/NightjarEvent.h"

#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPayloadHelpers.h"
#include "crashreport/support/NightjarTextValues.h"
#include "crashreport/support/NightjarTruncation.h"

#include <QSet>

#include <algorithm>
#include <functional>

namespace {

// Tells a missing or wrongly typed value apart from an empty dictionary, which toMap() alone
// cannot do: it gives an empty map for both.
std::optional<QVariantMap> dictionary(const QVariant& value)
{
    if (value.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return value.toMap();
}

// Looks at the stored type, not at convertibility: toLongLong() would also accept true or the text
// "2", and both are refused here.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double: return true;
    default: return false;
    }
}

// Keeps the order of the list and drops elements that are no dictionary or that the reader
// declines. A value that is no list gives an empty vector, the same as an empty list.
template <typename Record>
std::vector<Record> recordsFromList(const QVariant& list,
                                    const std::function<std::optional<Record>(const QVariantMap&)>& read)
{
    std::vector<Record> records;
    if (list.typeId() != QMetaType::QVariantList)
        return records;
    for (const QVariant& element : list.toList()) {
        if (element.typeId() != QMetaType::QVariantMap)
            continue;
        if (std::optional<Record> record = read(element.toMap()))
            records.push_back(std::move(*record));
    }
    return records;
}

std::vector<NightjarBreadcrumb> breadcrumbsFromList(const QVariant& list)
{
    return recordsFromList<NightjarBreadcrumb>(list, &NightjarBreadcrumb::breadcrumbFromDict);
}

// A configuration value written at crash time, in either of the two places it is kept.
QVariant configValue(const QVariantMap& report, const QString& key)
{
    // The flat place wins when both hold a value: "user.config.releaseStage" is asked before
    // "user.config.config.releaseStage".
    const QVariant value = NightjarValueForKeyPath(report, QStringLiteral("user.config.") + key);
    return value.isValid() ? value : NightjarValueForKeyPath(report, QStringLiteral("user.config.config.") + key);
}

// Needs both the frames and the type; with one of them missing there is no custom exception. The
// result later replaces the first exception of the JSON as a whole, so the class and message are
// copied in here and do not follow later changes to the error.
std::optional<QVariantMap> customExceptionFromReport(const QVariantMap& report, const QString& errorClass,
                                                     const QString& message)
{
    const QVariant frames = NightjarValueForKeyPath(report, QStringLiteral("user.overrides.customStacktraceFrames"));
    const QVariant type = NightjarValueForKeyPath(report, QStringLiteral("user.overrides.customStacktraceType"));
    if (!frames.isValid() || !type.isValid())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("stacktrace"), frames},
                       {QStringLiteral("type"), type},
                       {QStringLiteral("errorClass"), errorClass},
                       {QStringLiteral("message"), message}};
}

// The crash-time user section without the client's own entries: what is left are the
// application's dictionaries, each a metadata section.
QVariantMap extraMetadataFromReport(const QVariantMap& report)
{
    // Names the entries that belong to the client. A new dictionary the client writes under "user"
    // has to be listed here or start with an underscore, or it is taken for a metadata section.
    static const QSet<QString> internalKeys = {
        QStringLiteral("overrides"),     QStringLiteral("handledState"), QStringLiteral("metaData"),
        QStringLiteral("state"),         QStringLiteral("config"),       QStringLiteral("depth"),
        QStringLiteral("batteryLevel"),  QStringLiteral("breadcrumbs"),  QStringLiteral("charging"),
        QStringLiteral("handledCount"),  QStringLiteral("id"),           QStringLiteral("isLaunching"),
        QStringLiteral("orientation"),   QStringLiteral("startedAt"),    QStringLiteral("thermalState"),
        QStringLiteral("unhandledCount")};
    QVariantMap sections;
    const QVariantMap user = report.value(QStringLiteral("user")).toMap();
    for (auto it = user.constBegin(); it != user.constEnd(); ++it) {
        // The type check also removes plain values that the set does not list, such as the
        // "unhandled" flag. With {"depth": 2, "_usage": {...}, "shop": {"cart": 3}} just "shop" is
        // left.
        if (internalKeys.contains(it.key()) || it.key().startsWith(QLatin1Char('_')) ||
            it.value().typeId() != QMetaType::QVariantMap) {
            continue;
        }
        sections.insert(it.key(), it.value());
    }
    return sections;
}

NightjarUser userFromReport(const QVariantMap& report, const NightjarDeviceWithState& device)
{
    // The metadata's user is a fallback for a report without "user.state.user". An entry that is
    // present but empty still counts as present, so the metadata is not consulted then.
    QVariantMap user = NightjarValueForKeyPath(report, QStringLiteral("user.state.user")).toMap();
    if (!NightjarValueForKeyPath(report, QStringLiteral("user.state.user")).isValid())
        user = NightjarValueForKeyPath(report, QStringLiteral("user.metaData.user")).toMap();
    // The device's identifier is the device-and-app hash.
    if (!user.contains(QStringLiteral("id")) && device.id)
        user.insert(QStringLiteral("id"), *device.id);
    return NightjarUser::initWithDictionary(user);
}

std::vector<NightjarBreadcrumb> breadcrumbsFromReport(const QVariantMap& report)
{
    // The order is the precedence, and the first path with a value ends the search. An empty list
    // under "user.overrides.breadcrumbs" therefore yields no breadcrumbs even when
    // "user.breadcrumbs" has some.
    for (const char* path : {"user.overrides.breadcrumbs", "user.state.oom.breadcrumbs", "user.state.crash.breadcrumbs",
                             "user.breadcrumbs"}) {
        const QVariant list = NightjarValueForKeyPath(report, QLatin1String(path));
        if (list.isValid())
            return breadcrumbsFromList(list);
    }
    return {};
}

// The report with the crash counted as handled, as the application asked.
QVariantMap reportCountingCrashAsHandled(const QVariantMap& report)
{
    QVariantMap copy = report;
    // This is a copy of the nested map, so it has to be put back into the report once changed.
    QVariantMap user = copy.value(QStringLiteral("user")).toMap();
    user.insert(QStringLiteral("unhandled"), false);
    user.insert(QStringLiteral("unhandledOverridden"), true);
    // A report without a session has no counts; none goes below zero.
    const qlonglong unhandledCount = user.value(QStringLiteral("unhandledCount")).toLongLong();
    // The subtraction is signed, so a count of 0 becomes -1 and is raised to 0 instead of wrapping
    // round. One unhandled and no handled event become 0 and 1.
    user.insert(QStringLiteral("unhandledCount"), std::max<qlonglong>(unhandledCount - 1, 0));
    user.insert(QStringLiteral("handledCount"), user.value(QStringLiteral("handledCount")).toLongLong() + 1);
    copy.insert(QStringLiteral("user"), user);
    return copy;
}

QVariant redactedList(const QVariantList& list, const std::vector<NightjarClassMatcher>& redactedKeys);

// Hands each entry to redactedValue, which comes back here for nested dictionaries, so a key is
// checked at whatever depth it occurs.
QVariantMap redactedDictionary(const QVariantMap& dictionary, const std::vector<NightjarClassMatcher>& redactedKeys)
{
    QVariantMap redacted;
    for (auto it = dictionary.constBegin(); it != dictionary.constEnd(); ++it)
        redacted.insert(it.key(), NightjarEvent::redactedValue(it.value(), it.key(), redactedKeys));
    return redacted;
}

// Lists carry no keys of their own: the dictionaries inside them are redacted, so that a
// "password" inside a list of records is not sent in clear.
QVariant redactedList(const QVariantList& list, const std::vector<NightjarClassMatcher>& redactedKeys)
{
    QVariantList redacted;
    // Plain elements pass unchanged. A list that itself stands under a redacted key does not get
    // here, since redactedValue replaces it whole.
    for (const QVariant& element : list) {
        if (element.typeId() == QMetaType::QVariantMap)
            redacted.append(redactedDictionary(element.toMap(), redactedKeys));
        else if (element.typeId() == QMetaType::QVariantList)
            redacted.append(redactedList(element.toList(), redactedKeys));
        else
            redacted.append(element);
    }
    return redacted;
}

} // namespace

// Fields without a parameter, such as context, usage, depth and the API key, start out empty or
// zero; the static builders fill in those they have values for after construction.
NightjarEvent::NightjarEvent(NightjarAppWithState app, NightjarDeviceWithState device, NightjarHandledState state,
                             std::optional<NightjarUser> user, const NightjarMetadata& metadata,
                             std::vector<NightjarBreadcrumb> eventBreadcrumbs, std::vector<NightjarError> eventErrors,
                             std::vector<NightjarThread> eventThreads,
                             const std::optional<NightjarSession>& eventSession)
    : errors(std::move(eventErrors)), breadcrumbs(std::move(eventBreadcrumbs)), threads(std::move(eventThreads)),
      handledState(std::move(state)), session(eventSession), m_app(std::move(app)), m_device(std::move(device)),
      m_user(std::move(user)), m_metadata(std::make_unique<NightjarMetadata>(metadata))
{}

// Does not read the API key: initWithReportUserEvent, which builds on this method, takes it from
// the same JSON itself.
NightjarEvent NightjarEvent::initWithJson(const QVariantMap& json)
{
    const std::optional<QVariantMap> appJson = dictionary(json.value(QStringLiteral("app")));
    const std::optional<QVariantMap> deviceJson = dictionary(json.value(QStringLiteral("device")));
    const std::optional<QVariantMap> metadataJson = dictionary(json.value(QStringLiteral("metaData")));
    const std::optional<QVariantMap> userJson = dictionary(json.value(QStringLiteral("user")));
    // App, device and user are built before the event because the session is made from them as
    // well. A missing section gives a default object, not a failure.
    const NightjarAppWithState app = appJson ? NightjarAppWithState::appFromJson(*appJson) : NightjarAppWithState();
    const NightjarDeviceWithState device =
        deviceJson ? NightjarDeviceWithState::deviceFromJson(*deviceJson) : NightjarDeviceWithState();
    // A plain user, not an optional one: an event read from JSON has a user even when the JSON has
    // none, and so writes a "user" entry again.
    const NightjarUser user = userJson ? NightjarUser::initWithDictionary(*userJson) : NightjarUser();

    NightjarEvent event(
        app, device, NightjarHandledState::handledStateFromJson(json), user,
        NightjarMetadata(metadataJson.value_or(QVariantMap())),
        breadcrumbsFromList(json.value(QStringLiteral("breadcrumbs"))),
        recordsFromList<NightjarError>(json.value(QStringLiteral("exceptions")),
                                       [](const QVariantMap& error) { return NightjarError::errorFromJson(error); }),
        recordsFromList<NightjarThread>(
            json.value(QStringLiteral("threads")),
            [](const QVariantMap& thread) { return NightjarThread::threadFromJson(thread); }),
        NightjarSessionFromEventJson(json.value(QStringLiteral("session")), app, device, user));
    event.context = nightjarTextValue(json.value(QStringLiteral("context")));
    event.groupingHash = nightjarTextValue(json.value(QStringLiteral("groupingHash")));
    event.featureFlagStore =
        NightjarFeatureFlagStore::fromJSON(nightjarValueFromVariant(json.value(QStringLiteral("featureFlags"))));
    // Without this entry the event has no usage, and recordUsage then does nothing.
    event.usage = dictionary(json.value(QStringLiteral("usage")));
    return event;
}

std::optional<NightjarEvent> NightjarEvent::initWithCrashReport(const QVariantMap& report)
{
    // A missing "didOOM" reads as false, so the report is processed.
    if (report.isEmpty() || NightjarValueForKeyPath(report, QStringLiteral("user.state.didOOM")).toBool())
        return std::nullopt;
    // Presence alone decides the route. A "user.event" of the wrong type ends in no event; it does
    // not fall back to the report's sections.
    if (NightjarValueForKeyPath(report, QStringLiteral("user.event")).isValid())
        return initWithReportUserEvent(report);
    return initWithReportSections(report);
}

std::optional<NightjarEvent> NightjarEvent::initWithReportUserEvent(const QVariantMap& report)
{
    const std::optional<QVariantMap> stored = dictionary(NightjarValueForKeyPath(report, QStringLiteral("user.event")));
    if (!stored)
        return std::nullopt;
    NightjarEvent event = initWithJson(*stored);
    // Stored as it was sent once; the key was checked then.
    event.m_apiKey = nightjarTextValue(stored->value(QStringLiteral("apiKey")));
    event.context = nightjarTextValue(stored->value(QStringLiteral("context")));
    event.featureFlagStore = NightjarFeatureFlagStore();
    event.groupingHash = nightjarTextValue(stored->value(QStringLiteral("groupingHash")));
    // The overrides lie beside the stored event in the report, so initWithJson does not see them.
    // They need an error to take the class and message from, and front() must not be called on an
    // empty vector.
    if (!event.errors.empty()) {
        event.customException =
            customExceptionFromReport(report, event.errors.front().errorClass, event.errors.front().errorMessage);
    }
    return event;
}

// Takes the report by value because a crash counted as handled rewrites it, and the steps that
// follow must read the rewritten one.
NightjarEvent NightjarEvent::initWithReportSections(QVariantMap report)
{
    QVariantMap error = NightjarValueForKeyPath(report, QStringLiteral("crash.error")).toMap();
    const QString errorType = error.value(QStringLiteral("type")).toString();

    bool isUnhandled = true;
    bool unhandledOverridden = false;
    const QVariant reportedUnhandled = NightjarValueForKeyPath(report, QStringLiteral("user.unhandled"));
    // An explicit false is what turns the crash into a handled one. A missing flag and a true one
    // both leave it unhandled and not overridden.
    if (reportedUnhandled.isValid() && !reportedUnhandled.toBool()) {
        isUnhandled = false;
        unhandledOverridden = true;
        // Has to happen before the session is built from the report further down, so that the
        // session is made from the adjusted counts.
        report = reportCountingCrashAsHandled(report);
    }

    NightjarMetadata metadata(
        dictionary(NightjarValueForKeyPath(report, QStringLiteral("user.metaData"))).value_or(QVariantMap()));
    metadata.addMetadata(error, QStringLiteral("error"));
    QVariantMap deviceSection = NightjarDeviceMetadataFromSystemInfo(report);
    const QVariant thermalState = NightjarValueForKeyPath(report, QStringLiteral("user.thermalState"));
    // A state that is no number, or a number without a name, adds no entry to the device section.
    if (isNumber(thermalState)) {
        if (const std::optional<QString> name = NightjarThermalStateName(thermalState.toLongLong()))
            deviceSection.insert(QStringLiteral("thermalState"), *name);
    }
    metadata.addMetadata(deviceSection, QStringLiteral("device"));
    metadata.addMetadata(NightjarAppMetadataFromSystemInfo(report), QStringLiteral("app"));

    const std::optional<QVariantMap> storedState =
        dictionary(NightjarValueForKeyPath(report, QStringLiteral("user.handledState")));
    // The depth is taken from the report when it has a stored handled state; otherwise the event
    // gets 0, whatever "user.depth" says.
    const uint64_t eventDepth =
        storedState ? NightjarValueForKeyPath(report, QStringLiteral("user.depth")).toULongLong() : 0;

    std::vector<NightjarThread> reportThreads =
        NightjarThread::threadsFromArray(NightjarValueForKeyPath(report, QStringLiteral("crash.threads")).toList(),
                                         report.value(QStringLiteral("binary_images")).toList());
    // Points into reportThreads, so it must not be used once that vector is cleared or moved. The
    // error and the crash info are taken from it before that happens.
    const NightjarThread* reportingThread = nullptr;
    for (const NightjarThread& thread : reportThreads) {
        if (thread.errorReportingThread()) {
            reportingThread = &thread;
            break;
        }
    }
    // Without a reporting thread the error gets an empty stack trace.
    NightjarError primary = NightjarError::initWithCrashReport(
        report, reportingThread ? reportingThread->stacktrace : std::vector<NightjarStackframe>());
    // Comes before the handled state and the custom exception are made, since both take values
    // from the error that this update may change.
    if (reportingThread && reportingThread->crashInfoMessage) {
        primary.updateWithCrashInfoMessage(*reportingThread->crashInfoMessage);
        metadata.addMetadata(*reportingThread->crashInfoMessage, QStringLiteral("crashInfo"), QStringLiteral("error"));
    }
    // A single thread is the crashed one, whose frames the error carries already.
    if (reportThreads.size() == 1)
        reportThreads.clear();

    // A stored state is used as it is. Without one the reason follows the error type: "signal"
    // gives Signal, and anything else, such as a missing type, gives UnhandledException; both get
    // error severity and the error's class.
    NightjarHandledState state = storedState ? NightjarHandledState::initWithDictionary(*storedState)
                                             : NightjarHandledState::handledStateWithSeverityReason(
                                                   errorType == QStringLiteral("signal") ? Signal : UnhandledException,
                                                   SeverityError, primary.errorClass);
    // Both flags are set after the state is made, so what the report says replaces what a stored
    // state carried.
    state.unhandled = isUnhandled;
    state.unhandledOverridden = unhandledOverridden;

    // Added after the client's own "error", "device" and "app" sections. extraMetadataFromReport
    // lets just dictionaries through, so toMap() loses nothing.
    const QVariantMap extra = extraMetadataFromReport(report);
    for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
        metadata.addMetadata(it.value().toMap(), it.key());

    const std::optional<QString> appHash =
        nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("system.device_app_hash")));
    const NightjarDeviceWithState device = NightjarDeviceWithState::deviceWithCrashReport(report);
    // Needs the finished device, whose id stands in when the report's user has none.
    const NightjarUser user = userFromReport(report, device);
    const NightjarConfiguration config = NightjarConfiguration::fromDictionaryRepresentation(
        dictionary(NightjarValueForKeyPath(report, QStringLiteral("user.config"))).value_or(QVariantMap()));
    NightjarAppWithState app = NightjarAppWithState::appWithDictionary(report, std::nullopt);
    // The configuration has to be applied before the session and the event are made, as both are
    // given this app.
    app.setValuesFromConfiguration(config);
    const std::optional<NightjarSession> crashSession = NightjarSessionFromCrashReport(report, app, device, user);

    std::vector<NightjarError> eventErrors;
    eventErrors.push_back(std::move(primary));
    NightjarEvent event(app, device, std::move(state), user, metadata, breadcrumbsFromReport(report),
                        std::move(eventErrors), std::move(reportThreads), crashSession);
    event.context = nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("user.state.client.context")));
    event.groupingHash =
        nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("user.overrides.groupingHash")));
    const QVariant stages = configValue(report, QStringLiteral("enabledReleaseStages"));
    // A missing list leaves the field empty, which isReleaseStageEnabled takes as no restriction.
    // Entries that are not text are skipped.
    for (const QVariant& stage : stages.toList()) {
        if (stage.typeId() == QMetaType::QString)
            event.enabledReleaseStages.append(stage.toString());
    }
    event.releaseStage =
        nightjarTextValue(NightjarValueForKeyPath(report, QStringLiteral("user.overrides.releaseStage")));
    // The stage set for this event comes first; the configured one fills in when there is none.
    if (!event.releaseStage)
        event.releaseStage = nightjarTextValue(configValue(report, QStringLiteral("releaseStage")));
    event.deviceAppHash = appHash;
    event.featureFlagStore = NightjarFeatureFlagStore::fromJSON(
        nightjarValueFromVariant(NightjarValueForKeyPath(report, QStringLiteral("user.state.client.featureFlags"))));
    // Reads the error back from the event because primary was moved into it and no longer holds
    // its values. The vector has exactly one element here, so front() is valid.
    event.customException =
        customExceptionFromReport(report, event.errors.front().errorClass, event.errors.front().errorMessage);
    event.depth = eventDepth;
    event.usage = dictionary(NightjarValueForKeyPath(report, QStringLiteral("user._usage")));
    return event;
}

bool NightjarEvent::shouldRedactKey(const QString& key, const std::vector<NightjarClassMatcher>& redactedKeys)
{
    // One match is enough. A text matcher has to equal the whole key, ignoring case: "password"
    // matches "Password" but not "passwordHint". A regular expression may match anywhere in the
    // key unless its pattern is anchored, and case counts unless its options say otherwise.
    for (const NightjarClassMatcher& matcher : redactedKeys) {
        if (const QString* name = std::get_if<QString>(&matcher)) {
            if (key.toLower() == name->toLower())
                return true;
        } else if (std::get<QRegularExpression>(matcher).match(key).hasMatch()) {
            return true;
        }
    }
    return false;
}

QVariant NightjarEvent::redactedValue(const QVariant& value, const QString& key,
                                      const std::vector<NightjarClassMatcher>& redactedKeys)
{
    // The key is checked before the type, so a dictionary or list under a redacted key is replaced
    // as a whole. With "password" redacted, {"password": {"old": "a"}} becomes {"password":
    // "[REDACTED]"}.
    if (shouldRedactKey(key, redactedKeys))
        return QStringLiteral("[REDACTED]");
    if (value.typeId() == QMetaType::QVariantMap)
        return redactedDictionary(value.toMap(), redactedKeys);
    if (value.typeId() == QMetaType::QVariantList)
        return redactedList(value.toList(), redactedKeys);
    return value;
}

QVariantMap NightjarEvent::sanitisedMetadata(const std::vector<NightjarClassMatcher>& redactedKeys) const
{
    QVariantMap sections = m_metadata->toDictionary();
    for (auto it = sections.begin(); it != sections.end(); ++it) {
        // A section that is no dictionary would turn into an empty one in toMap() below and vanish
        // without a trace. The note keeps its type and description in the payload, and it passes
        // through the redaction like any other section.
        if (it.value().typeId() != QMetaType::QVariantMap) {
            const QString message = QStringLiteral("Expected an NSDictionary but got %1 %2")
                                        .arg(QLatin1String(it.value().typeName()), nightjarDescription(it.value()));
            nightjarLog(NightjarLogLevel::Error, message);
            it.value() = QVariantMap{{QStringLiteral("nightjar.error"), message}};
        }
        it.value() = redactedDictionary(it.value().toMap(), redactedKeys);
    }
    return sections;
}

QVariantMap NightjarEvent::toJsonWithRedactedKeys(const std::vector<NightjarClassMatcher>& redactedKeys) const
{
    QVariantMap json;
    QVariantList exceptions;
    for (const NightjarError& error : errors)
        exceptions.append(error.toDictionary());
    // The custom exception takes the place of the first error and leaves the rest alone. Without
    // errors there is no element to assign to, so it is ignored.
    if (customException && !exceptions.isEmpty())
        exceptions[0] = *customException;
    json.insert(QStringLiteral("exceptions"), exceptions);
    json.insert(QStringLiteral("threads"), NightjarThread::serializeThreads(threads));
    json.insert(QStringLiteral("severity"), NightjarFormatSeverity(severity()));

    QVariantList crumbs;
    for (NightjarBreadcrumb breadcrumb : breadcrumbs) {
        std::optional<QVariantMap> crumb = breadcrumb.objectValue();
        // A breadcrumb without an object form is left out of the payload instead of being sent as
        // an empty entry.
        if (!crumb)
            continue;
        // Overwrites whatever metadata objectValue() may have written, so that the redacted copy
        // is the one that is sent.
        crumb->insert(QStringLiteral("metaData"), redactedDictionary(breadcrumb.metadata, redactedKeys));
        crumbs.append(*crumb);
    }
    json.insert(QStringLiteral("breadcrumbs"), crumbs);

    QVariantMap metadata = sanitisedMetadata(redactedKeys);
    // The event's context is a top-level value of the JSON, written below from its own field.
    metadata.remove(QStringLiteral("context"));
    json.insert(QStringLiteral("metaData"), metadata);
    json.insert(QStringLiteral("device"), m_device.toDictionary());
    json.insert(QStringLiteral("app"), m_app.toDict());
    nightjarInsertText(json, "context", context);
    json.insert(QStringLiteral("featureFlags"), nightjarVariantFromValue(*featureFlagStore.toJSON()));
    nightjarInsertText(json, "groupingHash", groupingHash);
    json.insert(QStringLiteral("unhandled"), handledState.unhandled);
    json.insert(QStringLiteral("severityReason"), handledState.severityReasonJson());
    if (m_user)
        json.insert(QStringLiteral("user"), m_user->toJson());
    if (session)
        json.insert(QStringLiteral("session"), NightjarSessionToEventJson(*session));
    if (usage)
        json.insert(QStringLiteral("usage"), *usage);
    return json;
}

void NightjarEvent::recordUsage(const QVariantMap& system)
{
    // Callers can report their figures without asking first: an event without usage is left as it
    // is.
    if (usage)
        usage = NightjarDictionaryMerge(*usage, {{QStringLiteral("system"), system}});
}

// Removes breadcrumbs from the front until their JSON adds up to at least the given bytes, then
// puts the last one removed back as a notice. For three breadcrumbs of 100 bytes and a request of
// 150, two are removed (200 bytes), and the list ends up as the notice and the third breadcrumb.
void NightjarEvent::trimBreadcrumbs(uint64_t bytes)
{
    std::vector<NightjarBreadcrumb> kept = breadcrumbs;
    std::optional<NightjarBreadcrumb> lastRemoved;
    uint64_t bytesRemoved = 0;
    uint64_t countRemoved = 0;
    // For 0 bytes nothing is removed and no notice is added, but the zero figures are still passed
    // to recordUsage.
    if (bytes > 0) {
        while (!kept.empty()) {
            lastRemoved = kept.front();
            kept.erase(kept.begin());
            // A breadcrumb that cannot be serialised is removed and counted too, but adds no
            // bytes, so the loop goes on to the next one.
            if (const std::optional<QVariantMap> form = lastRemoved->objectValue()) {
                bytesRemoved += uint64_t(NightjarJSONDataFromObject(*form).value_or(QByteArray()).size());
            }
            ++countRemoved;
            if (bytesRemoved >= bytes)
                break;
        }
    }
    if (lastRemoved) {
        // The notice reuses the removed breadcrumb, so fields other than message and metadata stay
        // as they were, and it keeps its place before the newer ones.
        lastRemoved->metadata.clear();
        if (countRemoved == 1) {
            lastRemoved->message = QStringLiteral("Removed to reduce payload size");
        } else {
            // The notice stands for one of the removed breadcrumbs itself, hence the minus one: 2
            // removed read "1 older breadcrumb", 3 removed read "2 older breadcrumbs".
            lastRemoved->message = QStringLiteral("Removed, along with %1 older breadcrumb%2, to reduce payload size")
                                       .arg(countRemoved - 1)
                                       .arg(countRemoved == 2 ? QString() : QStringLiteral("s"));
        }
        kept.insert(kept.begin(), *lastRemoved);
    }
    breadcrumbs = std::move(kept);
    recordUsage({{QStringLiteral("breadcrumbBytesRemoved"), qulonglong(bytesRemoved)},
                 {QStringLiteral("breadcrumbsRemoved"), qulonglong(countRemoved)}});
}

void NightjarEvent::truncateStrings(uint64_t maxLength)
{
    // One tally is shared by all the calls, so the recorded figures are totals over breadcrumbs
    // and metadata together.
    NightjarTruncateContext tally{maxLength, 0, 0};
    for (NightjarBreadcrumb& breadcrumb : breadcrumbs) {
        breadcrumb.message = NightjarTruncateString(&tally, breadcrumb.message);
        breadcrumb.metadata = NightjarTruncateStrings(&tally, breadcrumb.metadata).toMap();
    }
    // Puts a new store in place of the old one, so a reference obtained from metadata() before
    // this call is no longer valid.
    m_metadata =
        std::make_unique<NightjarMetadata>(NightjarTruncateStrings(&tally, m_metadata->toDictionary()).toMap());
    recordUsage({{QStringLiteral("stringCharsTruncated"), qulonglong(tally.length)},
                 {QStringLiteral("stringsTruncated"), qulonglong(tally.strings)}});
}

QStringList NightjarEvent::stacktraceTypes() const
{
    QSet<QString> types;
    // Goes through the JSON and not through errors, so that a custom exception in the first place
    // counts with its own type and frames. No redacted keys are needed because just the exceptions
    // are read.
    const QVariantMap json = toJsonWithRedactedKeys({});
    for (const QVariant& exception : json.value(QStringLiteral("exceptions")).toList()) {
        const NightjarError error = NightjarError::errorFromJson(exception.toMap());
        types.insert(error.typeString());
        for (const NightjarStackframe& frame : error.stacktrace) {
            if (frame.type)
                types.insert(*frame.type);
        }
    }
    for (const NightjarThread& thread : threads) {
        // The thread's own type is added even when it has no frames. The set removes duplicates,
        // and the order of the result is unspecified.
        types.insert(NightjarSerializeThreadType(thread.type));
        for (const NightjarStackframe& frame : thread.stacktrace) {
            if (frame.type)
                types.insert(*frame.type);
        }
    }
    return QStringList(types.begin(), types.end());
}

bool NightjarEvent::isReleaseStageEnabled() const
{
    // An empty list enables every stage. With "production" as the one entry, "beta" and a missing
    // release stage are both refused; case matters.
    return enabledReleaseStages.isEmpty() || enabledReleaseStages.contains(releaseStage.value_or(QString()));
}

void NightjarEvent::symbolicateIfNeeded()
{
    // Frames are taken by reference so that the result stays in the event. The frames inside
    // customException are plain JSON values and are not visited.
    for (NightjarError& error : errors) {
        for (NightjarStackframe& frame : error.stacktrace)
            frame.symbolicateIfNeeded();
    }
    for (NightjarThread& thread : threads) {
        for (NightjarStackframe& frame : thread.stacktrace)
            frame.symbolicateIfNeeded();
    }
}

void NightjarEvent::attachCustomStacktrace(const QVariantList& frames, const QString& type)
{
    // Without an error there is nothing to attach to, and front() would be undefined on an empty
    // vector.
    if (errors.empty())
        return;
    errors.front().stacktrace = NightjarStacktrace::stacktraceFromJson(frames).trace;
    errors.front().setTypeString(type);
}

void NightjarEvent::setApiKey(const QString& key)
{
    // A rejected key leaves the previous one in place.
    if (!NightjarConfiguration::isValidApiKey(key)) {
        nightjarLog(NightjarLogLevel::Warn, QStringLiteral("Attempted to set an invalid Event API key."));
        return;
    }
    m_apiKey = key;
}

void NightjarEvent::setUser(const std::optional<QString>& id, const std::optional<QString>& email,
                            const std::optional<QString>& name)
{
    // The name goes before the email here, unlike in this method's own parameters. All three have
    // the same type, so the compiler would not notice a swap.
    m_user = NightjarUser(id, name, email);
}
