/*
 * Holds an event's severity, its unhandled flag and the reason for them, and converts these to and
 * from JSON. New states get their defaults from handledStateWithSeverityReason; the severity at
 * creation stays in originalSeverity, and a different currentSeverity is what marks a later
 * change. There are two JSON forms: handledStateFromJson and severityReasonJson deal with the
 * event's own form, toJson and initWithDictionary with a stored form that keeps both severities.
 * Unknown text reads as severity error and as reason unhandledException.
 */
#include "crashreport/reports/NightjarHandledState.h"

#include "crashreport/support/NightjarTextValues.h"

namespace {

// Indexed by the NightjarSeverityReason value, so the order must follow the enum: entry 7, "log",
// belongs to LogMessage. A new reason needs a text here, a place in the list of
// severityReasonFromString and a new upper bound in stringFromSeverityReason.
const char* const kReasonTexts[] = {"unhandledException",
                                    "signal",
                                    "handledError",
                                    "handledException",
                                    "userSpecifiedSeverity",
                                    "userCallbackSetSeverity",
                                    "unhandledPromiseRejection",
                                    "log",
                                    "outOfMemory",
                                    "appHang",
                                    "thermalKill"};

} // namespace

QString NightjarFormatSeverity(unsigned severity)
{
    switch (severity) {
    case SeverityWarning: return QStringLiteral("warning");
    case SeverityInfo: return QStringLiteral("info");
    default: return QStringLiteral("error");
    }
}

// An absent value compares unequal to both texts and so gives error. The match is case-sensitive:
// "Info" gives error too.
unsigned NightjarParseSeverity(const std::optional<QString>& value)
{
    if (value == QStringLiteral("info"))
        return SeverityInfo;
    if (value == QStringLiteral("warning"))
        return SeverityWarning;
    return SeverityError;
}

// Both severities start out equal, so a new state reports the reason it was given until
// currentSeverity is changed.
NightjarHandledState::NightjarHandledState(unsigned reason, unsigned severity, bool isUnhandled, bool overridden,
                                           const std::optional<QString>& value)
    : unhandled(isUnhandled), unhandledOverridden(overridden), severityReasonType(reason), originalSeverity(severity),
      currentSeverity(severity)
{
    if (reason == Signal)
        attrKey = QStringLiteral("signalType");
    if (reason == LogMessage)
        attrKey = QStringLiteral("level");
    // For reasons other than Signal and LogMessage the value is dropped, since there is no key to
    // write it under.
    if (attrKey)
        attrValue = value;
}

// The severity argument counts only for reasons that reach the default case. Signal with
// SeverityInfo becomes error and unhandled, while LogMessage with SeverityInfo stays info and
// handled.
NightjarHandledState NightjarHandledState::handledStateWithSeverityReason(unsigned reason, unsigned severity,
                                                                          const std::optional<QString>& value)
{
    bool isUnhandled = false;
    switch (reason) {
    case UnhandledException:
    case Signal:
    case UnhandledPromiseRejection:
    case OutOfMemory:
    case ThermalKill:
        isUnhandled = true;
        severity = SeverityError;
        break;
    case HandledError:
    case HandledException: severity = SeverityWarning; break;
    // A hang is an error but does not set the unhandled flag.
    case AppHang: severity = SeverityError; break;
    default: // the caller's severity: 4, 5, 7 and anything above 10
        break;
    }
    return NightjarHandledState(reason, severity, isUnhandled, false, value);
}

QString NightjarHandledState::stringFromSeverityReason(unsigned reason)
{
    // The bound keeps the index inside the table: 10 gives "thermalKill", 11 and above give
    // "signal".
    return reason <= ThermalKill ? QLatin1String(kReasonTexts[reason]) : QStringLiteral("signal");
}

unsigned NightjarHandledState::severityReasonFromString(const std::optional<QString>& value)
{
    if (!value)
        return UnhandledException;
    // The texts are all different, so the order of this list does not affect the result.
    for (unsigned reason :
         {UnhandledException, Signal, LogMessage, HandledError, HandledException, UserSpecifiedSeverity,
          UserCallbackSetSeverity, UnhandledPromiseRejection, OutOfMemory, ThermalKill, AppHang}) {
        if (*value == QLatin1String(kReasonTexts[reason]))
            return reason;
    }
    return UnhandledException;
}

unsigned NightjarHandledState::calculateSeverityReasonType() const
{
    // Compares the values, not whether anyone assigned them: a change from warning to info and
    // back to warning reports the original reason again.
    return currentSeverity != originalSeverity ? unsigned(UserCallbackSetSeverity) : severityReasonType;
}

QVariantMap NightjarHandledState::severityReasonJson() const
{
    QVariantMap json{{QStringLiteral("type"), stringFromSeverityReason(calculateSeverityReasonType())}};
    if (unhandledOverridden)
        json.insert(QStringLiteral("unhandledOverridden"), true);
    // Both parts are needed: a Signal state made without a value writes no "attributes".
    if (attrKey && attrValue)
        json.insert(QStringLiteral("attributes"), QVariantMap{{*attrKey, *attrValue}});
    return json;
}

NightjarHandledState NightjarHandledState::handledStateFromJson(const QVariantMap& event)
{
    const QVariantMap reason = event.value(QStringLiteral("severityReason")).toMap();
    const QVariantMap attributes = reason.value(QStringLiteral("attributes")).toMap();
    // Only a map with exactly one entry is accepted. Its key is not looked at, because the
    // constructor chooses the key from the reason.
    const std::optional<QString> value = attributes.size() == 1 ? nightjarTextValue(attributes.first()) : std::nullopt;
    // The event has one severity, which becomes both the original and the current one. A type of
    // "userCallbackSetSeverity" still survives, as the reason itself.
    return NightjarHandledState(severityReasonFromString(nightjarTextValue(reason.value(QStringLiteral("type")))),
                                NightjarParseSeverity(nightjarTextValue(event.value(QStringLiteral("severity")))),
                                event.value(QStringLiteral("unhandled")).toBool(),
                                reason.value(QStringLiteral("unhandledOverridden")).toBool(), value);
}

QVariantMap NightjarHandledState::toJson() const
{
    // Stores the reason given at creation, not the calculated one; with both severities stored,
    // the calculated one can be worked out again after reading.
    QVariantMap json{{QStringLiteral("unhandled"), unhandled},
                     {QStringLiteral("severityReasonType"), stringFromSeverityReason(severityReasonType)},
                     {QStringLiteral("originalSeverity"), NightjarFormatSeverity(originalSeverity)},
                     {QStringLiteral("currentSeverity"), NightjarFormatSeverity(currentSeverity)}};
    if (unhandledOverridden)
        json.insert(QStringLiteral("unhandledOverridden"), true);
    if (attrKey)
        json.insert(QStringLiteral("attrKey"), *attrKey);
    if (attrValue)
        json.insert(QStringLiteral("attrValue"), *attrValue);
    return json;
}

NightjarHandledState NightjarHandledState::initWithDictionary(const QVariantMap& json)
{
    NightjarHandledState state(
        severityReasonFromString(nightjarTextValue(json.value(QStringLiteral("severityReasonType")))),
        NightjarParseSeverity(nightjarTextValue(json.value(QStringLiteral("originalSeverity")))),
        json.value(QStringLiteral("unhandled")).toBool(), false, std::nullopt);
    // The constructor has set both severities to the original, so the current one must be assigned
    // afterwards.
    state.currentSeverity = NightjarParseSeverity(nightjarTextValue(json.value(QStringLiteral("currentSeverity"))));
    // The stored pair replaces the key the constructor derived from the reason.
    state.attrKey = nightjarTextValue(json.value(QStringLiteral("attrKey")));
    state.attrValue = nightjarTextValue(json.value(QStringLiteral("attrValue")));
    return state;
}
