/*
 * Checks the step that turns a crash report as it was written into the shape the rest of the
 * program reads. Times become text, the sections taken at crash time are merged into their base
 * sections, and threads and images that were written apart come back into one list each. Hand-made
 * dictionaries cover the rules and the damaged input, and reports of the crash probe, read from
 * files, show the same on real data. Errors are expected in the log, with the remaining data kept.
 */
#include "crashreport/reports/NightjarCrashReportFixup.h"

#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/LogCapture.h"

#include <gtest/gtest.h>

namespace {

// Three reports go through in turn: one with milliseconds, one with whole seconds only, and one
// with a missing time and a section of the wrong type.
TEST(CrashReportFixup, TimestampsAndMerges)
{
    crashreporttest::LogCapture log;
    // 1672628645 seconds is 2023-01-02 03:04:05 UTC. The finer value ends in 678, which only the
    // milliseconds entry can supply, so the .678 below shows that it is preferred.
    const QVariantMap millis = NightjarFixupCrashReport(
        {{"report", QVariantMap{{"timestamp", 1672628645}, {"timestamp_millis", qlonglong(1672628645678)}}},
         {"system", QVariantMap{{"memory", QVariantMap{{"size", 9}}}}},
         {"system_atcrash", QVariantMap{{"memory", QVariantMap{{"free", 1}}}}},
         {"user_atcrash", QVariantMap{{"id", "s"}}}});
    EXPECT_EQ(millis.value("report").toMap().value("timestamp"), "2023-01-02T03:04:05.678Z");
    // The merge goes into nested dictionaries: "memory" keeps its size and gains the free amount.
    // Replacing the whole entry would lose the size.
    EXPECT_EQ(millis.value("system").toMap(), (QVariantMap{{"memory", QVariantMap{{"size", 9}, {"free", 1}}}}));
    // There was no "user" section to merge into, so the crash-time section becomes it.
    EXPECT_EQ(millis.value("user").toMap(), (QVariantMap{{"id", "s"}}));
    EXPECT_FALSE(millis.contains("system_atcrash"));
    EXPECT_FALSE(millis.contains("user_atcrash"));

    const QVariantMap seconds = NightjarFixupCrashReport({{"report", QVariantMap{{"timestamp", 1672628645}}}});
    EXPECT_EQ(seconds.value("report").toMap().value("timestamp"), "2023-01-02T03:04:05.000Z");
    // Checked before the broken report is made, so that the lines compared further down belong to
    // that report alone.
    EXPECT_TRUE(log.lines().isEmpty());

    const QVariantMap broken = NightjarFixupCrashReport(
        {{"report", QVariantMap{}}, {"system", "text"}, {"system_atcrash", QVariantMap{{"a", 1}}}});
    // When the base is not a dictionary nothing is merged, and both entries stay as they were, so
    // the crash-time data is not lost.
    EXPECT_EQ(broken.value("system"), "text");
    EXPECT_TRUE(broken.contains("system_atcrash"));
    // The lists are compared in order: the time is handled before the sections are merged.
    EXPECT_EQ(log.lines(), (QStringList{"[Nightjar] [ERROR] entry 'timestamp' not found",
                                        "[Nightjar] [ERROR] 'system' should be a dictionary, not QString"}));
}

TEST(CrashReportFixup, TheProbesReport)
{
    const std::optional<QVariantMap> report =
        NightjarJSONDictionaryFromFile(KESTRIN_TEST_DATA "/crash_probe-segv.json");
    // ASSERT, because the next step reads the optional's value.
    ASSERT_TRUE(report);
    const QVariantMap fixed = NightjarFixupCrashReport(*report);
    EXPECT_TRUE(fixed.value("system").toMap().contains("application_stats"));
    EXPECT_TRUE(fixed.value("system").toMap().contains("CFBundleIdentifier"));
    // 24 is the length of a time with milliseconds, such as 2023-01-02T03:04:05.678Z.
    EXPECT_EQ(fixed.value("report").toMap().value("timestamp").toString().size(), 24);
}

// The crashed thread, written first, and the others go back into one list by their index; the
// images into one list. A report of the older shape, or a minimal one, keeps its threads.
TEST(CrashReportFixup, GathersTheThreadsWrittenApart)
{
    const auto thread = [](int index) { return QVariantMap{{"index", index}, {"crashed", index == 1}}; };
    // The indexes arrive as 1, 2, 0, with a text among them that is no thread.
    const QVariantMap fixed = NightjarFixupCrashReport(
        {{"report", QVariantMap{{"timestamp", 1}}},
         {"crash", QVariantMap{{"error", QVariantMap{{"type", "signal"}}}, {"crashed_thread", thread(1)}}},
         {"binary_images", QVariantList{QVariantMap{{"image_addr", 10}}}},
         {"other_threads", QVariantList{thread(2), thread(0), "not a thread"}},
         {"other_binary_images", QVariantList{QVariantMap{{"image_addr", 20}}}}});
    const QVariantMap crash = fixed.value("crash").toMap();
    // Sorted by index, with the text dropped. The order matters because the place in this list
    // then matches the index.
    EXPECT_EQ(crash.value("threads").toList(), (QVariantList{thread(0), thread(1), thread(2)}));
    EXPECT_FALSE(crash.contains("crashed_thread"));
    // The images written apart follow those already in the list.
    EXPECT_EQ(fixed.value("binary_images").toList(),
              (QVariantList{QVariantMap{{"image_addr", 10}}, QVariantMap{{"image_addr", 20}}}));
    EXPECT_FALSE(fixed.contains("other_threads"));
    EXPECT_FALSE(fixed.contains("other_binary_images"));

    // Cut after the crashed thread: what was kept.
    const QVariantMap cut = NightjarFixupCrashReport(
        {{"report", QVariantMap{{"timestamp", 1}}}, {"crash", QVariantMap{{"crashed_thread", thread(1)}}}});
    EXPECT_EQ(cut.value("crash").toMap().value("threads").toList(), QVariantList{thread(1)});

    const QVariantMap older = NightjarFixupCrashReport(
        {{"report", QVariantMap{{"timestamp", 1}}}, {"crash", QVariantMap{{"threads", QVariantList{thread(0)}}}}});
    EXPECT_EQ(older.value("crash").toMap().value("threads").toList(), QVariantList{thread(0)});

    const std::optional<QVariantMap> probe =
        NightjarJSONDictionaryFromFile(KESTRIN_TEST_DATA "/crash_probe-segv-on-thread.json");
    ASSERT_TRUE(probe);
    const QVariantList threads = NightjarFixupCrashReport(*probe).value("crash").toMap().value("threads").toList();
    // Stops the test before the first element is read from a list that may be empty.
    ASSERT_EQ(threads.size(), 1);
    EXPECT_EQ(threads[0].toMap().value("name"), "probe-worker");
}

} // namespace
