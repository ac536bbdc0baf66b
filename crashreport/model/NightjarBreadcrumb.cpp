/*
 * Converts breadcrumbs to JSON dictionaries and back, holding the time as text, as a date, or as
 * both. A breadcrumb read from JSON keeps its timestamp text and parses it only when a date is
 * needed, while a default one starts with the current UTC date and formats it on output. When both
 * forms exist, the text is written out unchanged and the date is what timestamp() returns.
 */
#include "crashreport/model/NightjarBreadcrumb.h"

#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/support/NightjarTextValues.h"

namespace {

// Indexed by NightjarBreadcrumbType, so the order must follow the enum: entry 5, "request", is
// BreadcrumbRequest.
const char* const kTypeNames[] = {"manual", "error", "log", "navigation", "process", "request", "state", "user"};

int typeFromName(const QString& name)
{
    // Starts past manual because that is also the result for an unknown name.
    for (int type = BreadcrumbError; type <= BreadcrumbUser; ++type) {
        if (name == QLatin1String(kTypeNames[type]))
            return type;
    }
    return BreadcrumbManual;
}

} // namespace

NightjarBreadcrumb::NightjarBreadcrumb() : m_timestamp(QDateTime::currentDateTimeUtc()) {}

QString NightjarBreadcrumb::typeName(int type)
{
    // Out-of-range numbers become "log", whereas typeFromName turns unknown names into manual.
    // Type 9 is therefore written as "log" and read back as BreadcrumbLog.
    return type >= 0 && type <= BreadcrumbUser ? QLatin1String(kTypeNames[type]) : QStringLiteral("log");
}

std::optional<QDateTime> NightjarBreadcrumb::timestamp()
{
    // A successful parse is cached; a failed one leaves the date empty, so the next call tries
    // again.
    if (!m_timestamp && m_timestampString) {
        const QDateTime parsed = NightjarRFC3339DateTool::dateFromString(*m_timestampString);
        if (parsed.isValid())
            m_timestamp = parsed;
    }
    return m_timestamp;
}

void NightjarBreadcrumb::setTimestamp(const QDateTime& date) { m_timestamp = date; }

void NightjarBreadcrumb::setTimestampString(const QString& text)
{
    m_timestampString = text;
    // The constructor has already set the current time. Without this reset, timestamp() would
    // return that time and not parse the text.
    m_timestamp.reset();
}

bool NightjarBreadcrumb::isValid()
{
    if (message.isEmpty())
        return false;
    // The format check on the text comes first, so a date is parsed only when that check fails.
    return (m_timestampString && NightjarRFC3339DateTool::isLikelyRFC3339String(*m_timestampString)) || timestamp();
}

std::optional<QVariantMap> NightjarBreadcrumb::objectValue()
{
    QString stamp;
    if (m_timestampString) {
        stamp = *m_timestampString;
    } else if (m_timestamp) {
        stamp = NightjarRFC3339DateTool::stringFromDate(*m_timestamp);
    }
    if (stamp.isEmpty() || message.isEmpty())
        return std::nullopt;
    return QVariantMap{{QStringLiteral("name"), message},
                       {QStringLiteral("timestamp"), stamp},
                       {QStringLiteral("type"), typeName(type)},
                       {QStringLiteral("metaData"), metadata}};
}

std::optional<NightjarBreadcrumb> NightjarBreadcrumb::breadcrumbFromDict(const QVariantMap& json)
{
    // "metaData" wins whenever the key exists, even if its value is not a map; such a value ends
    // as empty metadata below.
    QVariant metadata = json.contains(QStringLiteral("metaData")) ? json.value(QStringLiteral("metaData"))
                                                                  : json.value(QStringLiteral("metadata"));
    const std::optional<QString> message = json.contains(QStringLiteral("message"))
                                               ? nightjarTextValue(json.value(QStringLiteral("message")))
                                               : nightjarTextValue(json.value(QStringLiteral("name")));
    const std::optional<QString> stamp = nightjarTextValue(json.value(QStringLiteral("timestamp")));
    const std::optional<QString> type = nightjarTextValue(json.value(QStringLiteral("type")));
    if (!stamp || !type || !message)
        return std::nullopt;
    NightjarBreadcrumb breadcrumb;
    breadcrumb.message = *message;
    breadcrumb.metadata = metadata.typeId() == QMetaType::QVariantMap ? metadata.toMap() : QVariantMap();
    breadcrumb.setTimestampString(*stamp);
    breadcrumb.type = typeFromName(*type);
    if (!breadcrumb.isValid())
        return std::nullopt;
    return breadcrumb;
}
