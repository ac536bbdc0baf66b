#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

#include <optional>

enum NightjarBreadcrumbType {
    BreadcrumbManual,
    BreadcrumbError,
    BreadcrumbLog,
    BreadcrumbNavigation,
    BreadcrumbProcess,
    BreadcrumbRequest,
    BreadcrumbState,
    BreadcrumbUser
};

// One entry of the trail of recent happenings attached to events.
class NightjarBreadcrumb {
public:
    NightjarBreadcrumb(); // now, manual, no metadata

    // A breadcrumb from JSON; nothing when the timestamp, type or message is missing or it is not valid.
    static std::optional<NightjarBreadcrumb> breadcrumbFromDict(const QVariantMap& json);
    static QString typeName(int type); // "log" for values above 7

    // The date; without one, the timestamp text read as RFC 3339 (and kept).
    std::optional<QDateTime> timestamp();
    void setTimestamp(const QDateTime& date);
    void setTimestampString(const QString& text); // clears the date
    bool isValid();
    // "name", "timestamp", "type", "metaData"; nothing without a timestamp or a message.
    std::optional<QVariantMap> objectValue();

    int type = BreadcrumbManual;
    QString message;
    QVariantMap metadata;

private:
    std::optional<QString> m_timestampString;
    std::optional<QDateTime> m_timestamp;
};
