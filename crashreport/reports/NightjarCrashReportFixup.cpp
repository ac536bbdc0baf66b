/*
 * Rewrites a crash report from the writer's layout into the one its readers use, on a copy, so the
 * caller's map stays as it was. The timestamp becomes text first, then the two at-crash sections
 * are folded into their base sections, and last the threads and images are gathered. Sections that
 * are moved are removed from their old place, so readers do not meet them twice.
 */
#include "crashreport/reports/NightjarCrashReportFixup.h"

#include "crashreport/support/NightjarCollections.h"
#include "crashreport/support/NightjarJSONValues.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"

#include <algorithm>

namespace {

// A missing destination counts as an empty dictionary, so the source simply moves to the new key.
// A destination of another kind, null included, is logged and both entries stay untouched.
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

// The writer puts the crashed thread and the images its frames lie in ahead of the other threads
// and theirs; readers see all threads in "crash"."threads" in their order, and all images in
// "binary_images". Whatever a cut report kept of them is taken.
void gatherThreads(QVariantMap& report)
{
    QVariantMap crash = report.value(QStringLiteral("crash")).toMap();
    // A report that already has "threads" is left alone, so a list gathered earlier is not
    // replaced.
    if (!crash.contains(QStringLiteral("crashed_thread")) || crash.contains(QStringLiteral("threads")))
        return;
    QVariantList threads;
    if (const QVariant crashed = crash.take(QStringLiteral("crashed_thread"));
        crashed.typeId() == QMetaType::QVariantMap)
        threads.append(crashed);
    for (const QVariant& thread : report.take(QStringLiteral("other_threads")).toList()) {
        if (thread.typeId() == QMetaType::QVariantMap)
            threads.append(thread);
    }
    // A crashed thread with index 2 and others with 0, 1 and 3 end up as 0, 1, 2, 3. A missing
    // index reads as 0; among equal indexes the stable sort keeps the order of arrival, the
    // crashed thread first.
    std::stable_sort(threads.begin(), threads.end(), [](const QVariant& a, const QVariant& b) {
        return a.toMap().value(QStringLiteral("index")).toLongLong() <
               b.toMap().value(QStringLiteral("index")).toLongLong();
    });
    crash.insert(QStringLiteral("threads"), threads);
    // crash is a copy taken out of the report, so the changes take effect only once it is put
    // back.
    report.insert(QStringLiteral("crash"), crash);
    QVariantList images = report.value(QStringLiteral("binary_images")).toList();
    images.append(report.take(QStringLiteral("other_binary_images")).toList());
    report.insert(QStringLiteral("binary_images"), images);
}

} // namespace

QVariantMap NightjarFixupCrashReport(const QVariantMap& original)
{
    QVariantMap report = original;
    QVariantMap header = report.value(QStringLiteral("report")).toMap();
    const QVariant millis = header.value(QStringLiteral("timestamp_millis"));
    const QVariant seconds = header.value(QStringLiteral("timestamp"));
    // Milliseconds win because they are finer: 1500 becomes 1.5 seconds. Booleans are kept out so
    // that true never turns into a date. A timestamp that is already text passes through all
    // branches unchanged and unlogged.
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
    gatherThreads(report);
    return report;
}
