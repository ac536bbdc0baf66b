#include "walletmodel/FieldDate.h"

#include <gtest/gtest.h>

namespace {

TEST(FieldDateTest, StoredValuesConvertBothWays)
{
    // Values worked out by hand: (seconds since 1970 + 11644473600) × 10^7, split into halves.
    const struct {
        const char* stored;
        int64_t secondsSince1970;
        const char* utc;
    } cases[] = {
        {"30892514:3638777856", 1623760496, "2021-06-15T12:34:56Z"},
        {"27111701:2866069504", -86400, "1969-12-31T00:00:00Z"},
        {"27111902:3577643008", 0, "1970-01-01T00:00:00Z"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        const std::optional<uint64_t> count = FieldDate::parse(c.stored);
        ASSERT_TRUE(count);
        EXPECT_EQ(FieldDate::toSecondsSince1970(*count), c.secondsSince1970);
        EXPECT_EQ(FieldDate::toDateTime(*count).toString(Qt::ISODate), c.utc);
        EXPECT_EQ(FieldDate::format(FieldDate::fromDateTime(QDateTime::fromString(c.utc, Qt::ISODate))), c.stored);
    }
}

TEST(FieldDateTest, PartsAndLimits)
{
    EXPECT_FALSE(FieldDate::parse("0"));
    EXPECT_FALSE(FieldDate::parse(""));
    EXPECT_EQ(FieldDate::parse("1:2:3"), (uint64_t(1) << 32) + 2);
    EXPECT_EQ(FieldDate::format(0xFFFFFFFF00000001ull), "4294967295:1");

    // Quotients are cut toward zero on both sides of 1970; a fraction of a second is dropped.
    EXPECT_EQ(FieldDate::toSecondsSince1970(FieldDate::kUnixEpoch + 19999999), 1);
    EXPECT_EQ(FieldDate::toSecondsSince1970(FieldDate::kUnixEpoch - 19999999), -1);
    const QDateTime withMilliseconds = QDateTime::fromMSecsSinceEpoch(1999, Qt::UTC);
    EXPECT_EQ(FieldDate::fromDateTime(withMilliseconds), FieldDate::kUnixEpoch + FieldDate::kUnitsPerSecond);

    // Dates the stored form cannot hold do not wrap around.
    EXPECT_EQ(FieldDate::fromDateTime(QDateTime(QDate(1500, 1, 1), QTime(0, 0), Qt::UTC)), 0u);
    EXPECT_GT(FieldDate::fromSecondsSince1970(INT64_MAX), FieldDate::fromSecondsSince1970(INT64_MAX / 2 / 10000000));
}

} // namespace
