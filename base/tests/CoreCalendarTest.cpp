/*
 * Checks conversions between several ways of counting time: 64-bit counts of 100 ns ticks, seconds
 * since 1970, seconds since the start of 2001 held as a double, and eight calendar fields. The
 * first tests run the plain conversions against worked constants, the middle ones bring in the
 * default time zone and the live clock, and the last ones produce text. Where a test needs a
 * certain zone or locale, a scoped object sets it for that test. Clock readings are compared with
 * two seconds of slack because they are taken one after another.
 */
#include "base/posix/CoreCalendar.h"
#include "base/PlatformFactory.h"
#include "base/posix/PosixTimeSystem.h"
#include "base/testing/ScopedEnvironment.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <ctime>
#include <string>

using namespace cpplib;

namespace {

// Formats in a fixed locale for one test.
class ScopedLocale {
public:
    // QLocale() yields the current default, so it has to be copied before the body replaces it.
    explicit ScopedLocale(const QLocale& locale) : m_old(QLocale()) { QLocale::setDefault(locale); }
    ~ScopedLocale() { QLocale::setDefault(m_old); }

private:
    QLocale m_old;
};

const QLocale kUnitedStates(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(CoreCalendar, WorkedConversionValues)
{
    // From 1970 to 2001 there are 978307200 s, or 9783072000000000 ticks, which is the gap between
    // this constant and the 1970 one below.
    EXPECT_EQ(absoluteTimeToTime64(0), 126227808000000000u);
    EXPECT_EQ(absoluteTimeToTime64(1.75), 126227808010000000u); // the fraction is dropped
    EXPECT_EQ(time64ToAbsoluteTime(126227808000000000u), 0.0);
    EXPECT_EQ(unixSecondsToTime64(0), 116444736000000000u);
    const timeval epoch = time64ToTimeval(116444736000000000u);
    EXPECT_EQ(epoch.tv_sec, 0);
    EXPECT_EQ(epoch.tv_usec, 0);
    // 12345678 ticks are 1.2345678 s: one whole second and 234567 us, with the last digit dropped.
    const timeval later = time64ToTimeval(126227808000000000u + 12345678);
    EXPECT_EQ(later.tv_sec, kSecondsFrom1970To2001 + 1);
    EXPECT_EQ(later.tv_usec, 234567);
    EXPECT_EQ(daysToSeconds(3), 259200u);
}

TEST(CoreCalendar, CalendarToUnixSeconds)
{
    struct Case {
        int year, month, day, hour, minute, second;
        // Unsigned, since the 2100 case lies beyond 2147483647, the largest signed 32-bit value.
        uint32_t expected;
    };
    // For 1972-03-01, two years of 365 days plus 31 + 29 make 790 days, and 790 * 86400 =
    // 68256000.
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0},
        {1972, 3, 1, 0, 0, 0, 68256000},    // leap day of 1972 counted
        {2000, 2, 29, 0, 0, 0, 951782400},  // no leap day before March
        {2000, 3, 1, 0, 0, 0, 951868800},   // 2000 is a leap year (divisible by 400)
        {2100, 3, 1, 0, 0, 0, 4107542400u}, // 2100 is not
        {2024, 12, 31, 23, 59, 59, 1735689599},
    };
    for (const Case& c : cases) {
        CalendarFields fields = {c.year, c.month, c.day, c.hour, c.minute, c.second, 0, 0};
        EXPECT_EQ(calendarToUnixSeconds(fields), c.expected) << c.year << "-" << c.month << "-" << c.day;
    }
}

TEST(CoreCalendar, ComposeAndDecomposeInGmt)
{
    CalendarFields fields = {2001, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(composeTime(fields, CalendarZone::Gmt), 0.0);
    EXPECT_EQ(fieldsToTime64(fields), 126227808000000000u);

    CalendarFields out;
    // 59 days are January and February of 2001, which leads to 1 March; 3661.5 s are 01:01:01, and
    // the half second shows in no field.
    decomposeTime(CalendarZone::Gmt, out, 86400 * 59 + 3661.5);
    const int expected[8] = {2001, 3, 1, 1, 1, 1, 0, 0};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(out[i], expected[i]) << "field " << i;
}

TEST(CoreCalendar, LocalTimeFollowsTheDefaultZone)
{
    ScopedEnvironment zone("TZ", "EST5"); // five hours behind UTC, no daylight saving
    CalendarFields fields;
    // Zero is 2001-01-01 00:00 UTC, which five hours further west is 19:00 on the last day of
    // 2000.
    decomposeTime(CalendarZone::Local, fields, 0);
    EXPECT_EQ(fields[0], 2000);
    EXPECT_EQ(fields[3], 19);
    EXPECT_EQ(composeTime(fields, CalendarZone::Local), 0.0);

    platformlibposix::PosixTimeSystem time;
    uint64_t utc = 0, local = 0;
    time.now(utc);
    time.nowLocal(local);
    // Both counts are unsigned and the local one is smaller, so they are made signed first;
    // otherwise the difference would wrap.
    const int64_t shift = static_cast<int64_t>(local) - static_cast<int64_t>(utc);
    EXPECT_NEAR(static_cast<double>(shift), -5.0 * 3600 * 10000000, 2.0 * 10000000);
    const int64_t secondsShift = static_cast<int64_t>(time.nowLocalSeconds()) - time.nowSeconds();
    EXPECT_NEAR(static_cast<double>(secondsShift), -5.0 * 3600, 2.0);
}

TEST(CoreCalendar, NowAgreesWithTheSystemClock)
{
    platformlibposix::PosixTimeSystem time;
    uint64_t now = 0;
    time.now(now);
    const time_t system = ::time(nullptr);
    EXPECT_NEAR(static_cast<double>(time64ToTimeval(now).tv_sec), static_cast<double>(system), 2.0);
    EXPECT_NEAR(static_cast<double>(time.nowSeconds()), static_cast<double>(system), 2.0);

    int fields[8];
    // With true the fields are expected in UTC, hence the comparison with gmtime_r.
    time.nowFields(fields, true);
    tm parts{};
    gmtime_r(&system, &parts);
    EXPECT_EQ(fields[0], parts.tm_year + 1900);
    EXPECT_EQ(fields[6], 0);
    EXPECT_EQ(fields[7], 0);
}

TEST(CoreCalendar, FormatDateInShortStyles)
{
    ScopedLocale locale(kUnitedStates);
    ScopedEnvironment zone("TZ", "EST5");
    platformlibposix::PosixTimeSystem time;
    const uint64_t moment = unixSecondsToTime64(1577934000); // 2020-01-02 03:00 UTC
    wchar_t buffer[64];

    time.formatDate(moment, buffer, 64, false, false);
    EXPECT_STREQ(buffer, L"1/2/20");
    time.formatDate(moment, buffer, 64, true, false);
    // Only the first 11 characters are compared, so the test does not depend on how the locale
    // writes the AM or PM part.
    EXPECT_EQ(std::wstring(buffer).substr(0, 11), L"1/2/20 3:00");
    time.formatDate(moment, buffer, 64, false, true); // 22:00 the day before in New York
    EXPECT_STREQ(buffer, L"1/1/20");

    // A capacity of 4 includes the terminator, which leaves three characters of the date.
    time.formatDate(moment, buffer, 4, false, false);
    EXPECT_STREQ(buffer, L"1/2");
    // Capacity 0 has no room even for a terminator; the marker shows that the buffer is left
    // alone.
    buffer[0] = L'x';
    time.formatDate(moment, buffer, 0, false, false);
    EXPECT_EQ(buffer[0], L'x');
}

TEST(CoreCalendar, FormatStoredDateTime)
{
    ScopedLocale locale(kUnitedStates);
    const uint64_t moment = unixSecondsToTime64(1577934000);
    // The stored form is the upper and the lower 32 bits as decimal numbers with a colon between
    // them.
    const std::wstring stored =
        std::to_wstring(static_cast<uint32_t>(moment >> 32)) + L":" + std::to_wstring(static_cast<uint32_t>(moment));
    wchar_t* result = nullptr;
    formatStoredDateTime(stored.c_str(), result);
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, L"1/2/20");
    delete[] result;

    // Text without a colon, empty text and null give an allocated empty string, not null, so the
    // caller frees the result the same way in each case.
    for (const wchar_t* text : {L"1577934000", L"", static_cast<const wchar_t*>(nullptr)}) {
        result = nullptr;
        formatStoredDateTime(text, result);
        ASSERT_NE(result, nullptr);
        EXPECT_STREQ(result, L"");
        delete[] result;
    }
}
