/*
 * Checks the small pure helpers a payload is built with: cutting long strings, reading and writing
 * RFC 3339 dates, naming thermal states and copying bytes to a C string. The truncation tests pass
 * one context through several calls, because it carries the limit in and the running counts out.
 * The date tests compare instants in UTC, so an offset in the text must have been applied.
 */
#include "crashreport/support/NightjarPayloadHelpers.h"
#include "crashreport/support/NightjarRFC3339DateTool.h"
#include "crashreport/support/NightjarTruncation.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>

namespace {

TEST(Truncation, CutsAtTheMaximumAndCounts)
{
    NightjarTruncateContext context{10000, 0, 0};
    // One character over the limit. The marker comes on top of the 10000 kept, so the result is
    // longer than the limit.
    const QString longer(10001, 'a');
    EXPECT_EQ(NightjarTruncateString(&context, longer), QString(10000, 'a') + "\n***1 CHARS TRUNCATED***");
    EXPECT_EQ(context.strings, 1u);
    EXPECT_EQ(context.length, 1u);

    // A string of exactly the maximum length passes unchanged and leaves the count at 1.
    const QString exact(10000, 'b');
    EXPECT_EQ(NightjarTruncateString(&context, exact), exact);
    EXPECT_EQ(context.strings, 1u);
}

TEST(Truncation, NeverSplitsACharacter)
{
    NightjarTruncateContext context{10000, 0, 0};
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // The text has 10001 units and a cut at 10000 would halve the surrogate pair, so the cut moves
    // back to 9999 and 2 units are counted.
    EXPECT_EQ(NightjarTruncateString(&context, QString(9999, 'a') + emoji),
              QString(9999, 'a') + "\n***2 CHARS TRUNCATED***");
    // A base letter and its combining accent stay together.
    NightjarTruncateContext small{3, 0, 0};
    // Five units with a limit of 3: the cut would fall between the e and its accent, so only "ab"
    // stays and 3 are counted.
    EXPECT_EQ(NightjarTruncateString(&small, QString::fromUtf8("abe\xCC\x81x")), "ab\n***3 CHARS TRUNCATED***");
    EXPECT_EQ(small.length, 3u);
}

TEST(RFC3339, ReadsTheThreeFormsInOrder)
{
    const QDateTime expected(QDate(2023, 1, 2), QTime(3, 4, 5, 678), Qt::UTC);
    EXPECT_EQ(NightjarRFC3339DateTool::dateFromString("2023-01-02T03:04:05.678Z"), expected);
    EXPECT_EQ(NightjarRFC3339DateTool::dateFromString("2023-01-02T03:04:05Z"), expected.addMSecs(-678));
    // An offset is subtracted to reach UTC: 03:04:05 at +0100 is 02:04:05, and at -0030 it is
    // 03:34:05.
    EXPECT_EQ(NightjarRFC3339DateTool::dateFromString("2023-01-02T03:04:05+0100"),
              QDateTime(QDate(2023, 1, 2), QTime(2, 4, 5), Qt::UTC));
    EXPECT_EQ(NightjarRFC3339DateTool::dateFromString("2023-01-02T03:04:05-0030"),
              QDateTime(QDate(2023, 1, 2), QTime(3, 34, 5), Qt::UTC));
    // Refused in turn: no zone, two fraction digits, month 13, a space for the T, empty text, and
    // an offset with a colon.
    for (const char* bad : {"2023-01-02T03:04:05", "2023-01-02T03:04:05.67Z", "2023-13-02T03:04:05Z",
                            "2023-01-02 03:04:05Z", "", "2023-01-02T03:04:05+01:00"}) {
        EXPECT_FALSE(NightjarRFC3339DateTool::dateFromString(bad).isValid()) << bad;
    }
}

TEST(RFC3339, WritesMillisecondsInUTC)
{
    // One hour ahead of UTC with 6 ms: the hour goes back to 03 and the milliseconds are padded to
    // 006.
    const QDateTime berlin(QDate(2023, 1, 2), QTime(4, 4, 5, 6), QTimeZone(3600));
    EXPECT_EQ(NightjarRFC3339DateTool::stringFromDate(berlin), "2023-01-02T03:04:05.006Z");
    EXPECT_EQ(NightjarRFC3339DateTool::stringFromDate(QDateTime()), "");
    EXPECT_EQ(NightjarRFC3339DateTool::stringFromUnixTimestamp(1672628645.678), "2023-01-02T03:04:05.678Z");
}

TEST(RFC3339, LikelyTest)
{
    // Only the beginning is judged: this text has no zone, so dateFromString refuses it, yet it
    // counts as likely.
    EXPECT_TRUE(NightjarRFC3339DateTool::isLikelyRFC3339String("2023-01-02T03:04:05"));
    EXPECT_TRUE(NightjarRFC3339DateTool::isLikelyRFC3339String("2023-01-02T03:04:05.678Z"));
    EXPECT_FALSE(NightjarRFC3339DateTool::isLikelyRFC3339String("2023-01-02T03:04:0")); // 18 characters
    EXPECT_FALSE(NightjarRFC3339DateTool::isLikelyRFC3339String("2023-0a-02T03:04:05"));
    EXPECT_FALSE(NightjarRFC3339DateTool::isLikelyRFC3339String("2023-01-02X03:04:05"));
}

TEST(PayloadHelpers, SmallOnes)
{
    EXPECT_TRUE(NightjarDisableFileProtection("/any/path"));
    EXPECT_EQ(NightjarThermalStateName(0), "nominal");
    EXPECT_EQ(NightjarThermalStateName(3), "critical");
    EXPECT_FALSE(NightjarThermalStateName(4));
    EXPECT_FALSE(NightjarThermalStateName(-1));
    EXPECT_EQ(NightjarCStringCopyFromData({}), nullptr);
    // The explicit length 4 keeps the inner NUL. Comparing 5 bytes also proves that a terminator
    // was added after the data.
    char* copy = NightjarCStringCopyFromData(QByteArray("ab\0c", 4));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(memcmp(copy, "ab\0c\0", 5), 0);
    free(copy);
}

} // namespace
