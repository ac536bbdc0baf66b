// Arbitrary JSON read as a crash report left by a crashed process: completing one that was cut
// short, fixing it up and turning it into an event must neither crash nor hang, since a report
// that cannot be read is only skipped.
#include "crashreport/reports/NightjarCrashReportFixup.h"
#include "crashreport/reports/NightjarCutReport.h"
#include "crashreport/reports/NightjarEvent.h"
#include "crashreport/support/NightjarJSON.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    std::optional<QVariantMap> report = NightjarJSONDictionaryFromData(bytes);
    if (!report) {
        if (const std::optional<QByteArray> completed = NightjarCompleteCutReport(bytes))
            report = NightjarJSONDictionaryFromData(*completed);
    }
    if (!report)
        return 0;
    std::optional<NightjarEvent> event = NightjarEvent::initWithCrashReport(NightjarFixupCrashReport(*report));
    if (!event)
        return 0;
    event->toJsonWithRedactedKeys({QStringLiteral("password")});
    event->stacktraceTypes();
    event->trimBreadcrumbs(1000);
    event->truncateStrings(100);
    return 0;
}
