#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Severity: 0 error, 1 warning, 2 info.
enum NightjarSeverity : unsigned { SeverityError = 0, SeverityWarning = 1, SeverityInfo = 2 };

enum NightjarSeverityReason : unsigned {
    UnhandledException = 0,
    Signal = 1,
    HandledError = 2,
    HandledException = 3,
    UserSpecifiedSeverity = 4,
    UserCallbackSetSeverity = 5,
    UnhandledPromiseRejection = 6,
    LogMessage = 7,
    OutOfMemory = 8,
    AppHang = 9,
    ThermalKill = 10,
};

QString NightjarFormatSeverity(unsigned severity);                  // "warning", "info", else "error"
unsigned NightjarParseSeverity(const std::optional<QString>& text); // 2 "info", 1 "warning", else 0

// How grave an event is and why.
class NightjarHandledState {
public:
    NightjarHandledState(unsigned reason, unsigned severity, bool unhandled, bool unhandledOverridden,
                         const std::optional<QString>& attrValue);

    // The reason's defaults: some reasons fix the severity and the unhandled flag.
    static NightjarHandledState handledStateWithSeverityReason(unsigned reason, unsigned severity = SeverityWarning,
                                                               const std::optional<QString>& attrValue = std::nullopt);
    // From the event JSON's "unhandled", "severity" and "severityReason".
    static NightjarHandledState handledStateFromJson(const QVariantMap& event);
    // The stored dictionary form; "unhandledOverridden" is written but not read back.
    static NightjarHandledState initWithDictionary(const QVariantMap& json);
    QVariantMap toJson() const;

    static QString stringFromSeverityReason(unsigned reason);
    static unsigned severityReasonFromString(const std::optional<QString>& text);
    // "userCallbackSetSeverity" once the severity was changed, else the reason given at creation.
    unsigned calculateSeverityReasonType() const;
    // The event JSON's "severityReason".
    QVariantMap severityReasonJson() const;

    bool unhandled;
    bool unhandledOverridden;
    unsigned severityReasonType;
    unsigned originalSeverity;
    unsigned currentSeverity;
    std::optional<QString> attrValue;
    std::optional<QString> attrKey;
};
