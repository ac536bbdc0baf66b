/*
 * Normalises a raw crash report before an event is built from it. A numeric header timestamp
 * becomes an RFC 3339 string, and the sections recorded at crash time are folded into their
 * general counterparts. The work is done on a copy, so the caller's report stays as it was.
 */
#include "crashreport/NJCrashReportFixup.h"

#include "crashreport/NJCollections.h"
#include "crashreport/NJJSONValues.h"
#include "crashreport/NJ_RFC3339DateTool.h"
#include "crashreport/NightjarLog.h"

namespace {

void mergeInto(QVariantMap& report, const QString& sourceKey, const QString& destinationKey)
{
    if (!report.contains(sourceKey))
        return;
    const QVariant destination = report.value(destinationKey, QVariantMap());
    if (destination.typeId() != QMetaType::QVariantMap) {
        njLog(NJLogLevel::Error,
              QStringLiteral("'%1' should be a dictionary, not %2")
                  .arg(destinationKey, QString::fromLatin1(destination.typeName() ? destination.typeName() : "nil")));
        return;
    }
    // NJDictionaryMerge favours its first argument, so crash-time values win: {a: 1} merged into
    // {a: 0, b: 2} leaves {a: 1, b: 2}. The source key is then removed.
    report.insert(destinationKey, NJDictionaryMerge(report.value(sourceKey).toMap(), destination.toMap()));
    report.remove(sourceKey);
}

} // namespace

QVariantMap NJFixupCrashReport(const QVariantMap& original)
{
    QVariantMap report = original;
    QVariantMap header = report.value(QStringLiteral("report")).toMap();
    const QVariant millis = header.value(QStringLiteral("timestamp_millis"));
    const QVariant seconds = header.value(QStringLiteral("timestamp"));
    // Milliseconds take precedence because they keep the fraction: 1500 is passed on as 1.5
    // seconds. A timestamp that is already text passes through unchanged.
    if (njIsJSONNumber(millis) && millis.typeId() != QMetaType::Bool) {
        header.insert(QStringLiteral("timestamp"),
                      NJ_RFC3339DateTool::stringFromUnixTimestamp(millis.toDouble() / 1000.0));
    } else if (njIsJSONNumber(seconds) && seconds.typeId() != QMetaType::Bool) {
        header.insert(QStringLiteral("timestamp"), NJ_RFC3339DateTool::stringFromUnixTimestamp(seconds.toDouble()));
    } else if (!seconds.isValid()) {
        njLog(NJLogLevel::Error, QStringLiteral("entry 'timestamp' not found"));
    }
    report.insert(QStringLiteral("report"), header);
    mergeInto(report, QStringLiteral("system_atcrash"), QStringLiteral("system"));
    mergeInto(report, QStringLiteral("user_atcrash"), QStringLiteral("user"));
    return report;
}
