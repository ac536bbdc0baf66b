/*
 * Checks that seconds since 1970 and the core's count of 100 ns ticks convert into each other, and
 * that ticks split into whole seconds and microseconds, with the seconds rounded down before 1970.
 */
#include "base/CoreTime.h"

#include <gtest/gtest.h>

using cpplib::coreTimeFromUnixSeconds;
using cpplib::unixTimeFromCoreTime;

TEST(CoreTime, ConvertsBothWays)
{
    struct Case {
        int64_t seconds;
        uint64_t core;
    };
    const Case cases[] = {
        {0, 116444736000000000ull}, // 1970-01-01
        {1, 116444736010000000ull},
        {1700000000, 133444736000000000ull}, // 2023-11-14 22:13:20
        {-11644473600, 0ull},                // 1601-01-01, the core's epoch
    };
    for (const Case& c : cases) {
        EXPECT_EQ(coreTimeFromUnixSeconds(c.seconds), c.core) << c.seconds;
        // micro starts at -1, so the 0 expected below must have been stored by the call.
        int64_t seconds = 0, micro = -1;
        unixTimeFromCoreTime(c.core, seconds, micro);
        EXPECT_EQ(seconds, c.seconds);
        EXPECT_EQ(micro, 0);
    }
}

TEST(CoreTime, KeepsMicrosecondsAndRoundsPre1970Down)
{
    int64_t seconds = 0, micro = 0;
    // 12345678 ticks are 1.2345678 s; the final 8 is less than a microsecond and is dropped.
    unixTimeFromCoreTime(116444736000000000ull + 12345678, seconds, micro);
    EXPECT_EQ(seconds, 1);
    EXPECT_EQ(micro, 234567);

    // Half a second before 1970: -1 s + 500000 us, never a negative microsecond count.
    unixTimeFromCoreTime(116444736000000000ull - 5000000, seconds, micro);
    EXPECT_EQ(seconds, -1);
    EXPECT_EQ(micro, 500000);
}
