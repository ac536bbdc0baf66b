#include "crashreport/reports/NightjarCrashReportFixup.h"

#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/LogCapture.h"

#include <gtest/gtest.h>

namespace {

TEST(CrashReportFixup, TimestampsAndMerges)
{
    crashreporttest::LogCapture log;
    const QVariantMap millis = NightjarFixupCrashReport(
        {{"report", QVariantMap{{"timestamp", 1672628645}, {"timestamp_millis", qlonglong(1672628645678)}}},
         {"system", QVariantMap{{"memory", QVariantMap{{"size", 9}}}}},
         {"system_atcrash", QVariantMap{{"memory", QVariantMap{{"free", 1}}}}},
         {"user_atcrash", QVariantMap{{"id", "s"}}}});
    EXPECT_EQ(millis.value("report").toMap().value("timestamp"), "2023-01-02T03:04:05.678Z");
    EXPECT_EQ(millis.value("system").toMap(), (QVariantMap{{"memory", QVariantMap{{"size", 9}, {"free", 1}}}}));
    EXPECT_EQ(millis.value("user").toMap(), (QVariantMap{{"id", "s"}}));
    EXPECT_FALSE(millis.contains("system_atcrash"));
    EXPECT_FALSE(millis.contains("user_atcrash"));

    const QVariantMap seconds = NightjarFixupCrashReport({{"report", QVariantMap{{"timestamp", 1672628645}}}});
    EXPECT_EQ(seconds.value("report").toMap().value("timestamp"), "2023-01-02T03:04:05.000Z");
    EXPECT_TRUE(log.lines().isEmpty());

    const QVariantMap broken = NightjarFixupCrashReport(
        {{"report", QVariantMap{}}, {"system", "text"}, {"system_atcrash", QVariantMap{{"a", 1}}}});
    EXPECT_EQ(broken.value("system"), "text");
    EXPECT_TRUE(broken.contains("system_atcrash"));
    EXPECT_EQ(log.lines(), (QStringList{"[Nightjar] [ERROR] entry 'timestamp' not found",
                                        "[Nightjar] [ERROR] 'system' should be a dictionary, not QString"}));
}

TEST(CrashReportFixup, TheProbesReport)
{
    const std::optional<QVariantMap> report =
        NightjarJSONDictionaryFromFile(KESTRIN_TEST_DATA "/crash_probe-segv.json");
    ASSERT_TRUE(report);
    const QVariantMap fixed = NightjarFixupCrashReport(*report);
    EXPECT_TRUE(fixed.value("system").toMap().contains("application_stats"));
    EXPECT_TRUE(fixed.value("system").toMap().contains("CFBundleIdentifier"));
    EXPECT_EQ(fixed.value("report").toMap().value("timestamp").toString().size(), 24);
}

} // namespace
