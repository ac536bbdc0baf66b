#include "crashreport/reports/NightjarCrashReportFixup.h"

#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"

namespace {

void mergeInto(QVariantMap& report, const QString& sourceKey, const QString& destinationKey)
{
    if (!report.contains(sourceKey))
        return;
    const QVariant destination = report.value(destinationKey, QVariantMap());
    if (destination.typeId() != QMetaType::QVariantMap) {
        nightjarLog(
            NightjarLogLevel::Error,
            QStringLiteral("'%1' should be a dictionary, not %2")
                .arg(destinationKey, QString::fromLatin1(destination.typeName() ? destination.typeName() : "nil")));
        return;
    }
    report.insert(destinationKey, NightjarDictionaryMerge(report.value(sourceKey).toMap(), destination.toMap()));
    report.remove(sourceKey);
}

} // namespace

QVariantMap NightjarFixupCrashReport(const QVariantMap& original)
{
    QVariantMap report = original;
    QVariantMap header = report.value(QStringLiteral("report")).toMap();
    const QVariant millis = header.value(QStringLiteral("timestamp_millis"));
    const QVariant seconds = header.value(QStringLiteral("timestamp"));
    if (nightjarIsJSONNumber(millis) && millis.typeId() != QMetaType::Bool) {
        header.insert(QStringLiteral("timestamp"),
                      NightjarRFC3339DateTool::stringFromUnixTimestamp(millis.toDouble() / 1000.0));
    } else if (nightjarIsJSONNumber(seconds) && seconds.typeId() != QMetaType::Bool) {
        header.insert(QStringLiteral("timestamp"),
                      NightjarRFC3339DateTool::stringFromUnixTimestamp(seconds.toDouble()));
    } else if (!seconds.isValid()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("entry 'timestamp' not found"));
    }
    report.insert(QStringLiteral("report"), header);
    mergeInto(report, QStringLiteral("system_atcrash"), QStringLiteral("system"));
    mergeInto(report, QStringLiteral("user_atcrash"), QStringLiteral("user"));
    return report;
}
