/*
 * Converts between the core's time, Unix seconds, the platform's absolute time and calendar
 * fields. Unix seconds are the common ground of the conversions: a value is brought to them and
 * goes on from there to the wanted form. Fields pass through the C library's tm, except in
 * calendarToUnixSeconds, which counts the days itself. The last functions ask the platform's time
 * system for the clock and for a formatted date.
 */
#include "base/posix/CoreCalendar.h"

#include "base/CoreTime.h"
#include "base/PlatformFactory.h"

#include <cmath>
#include <cstdlib>
#include <cwchar>

namespace cpplib {

namespace {

// Rounds down before 2001 as well: -0.5 becomes -1 and so 978307199, where a plain cast would give
// 978307200, a second too late.
int64_t absoluteToUnixSeconds(double absoluteTime)
{
    return static_cast<int64_t>(std::floor(absoluteTime)) + kSecondsFrom1970To2001;
}

bool isGregorianLeapYear(int year) { return year % 400 == 0 || (year % 4 == 0 && year % 100 != 0); }

} // namespace

uint64_t unixSecondsToTime64(int64_t seconds) { return coreTimeFromUnixSeconds(seconds); }

timeval time64ToTimeval(uint64_t time)
{
    int64_t seconds = 0, microseconds = 0;
    unixTimeFromCoreTime(time, seconds, microseconds);
    timeval result{};
    result.tv_sec = static_cast<time_t>(seconds);
    result.tv_usec = static_cast<suseconds_t>(microseconds);
    return result;
}

uint64_t absoluteTimeToTime64(double absoluteTime) { return unixSecondsToTime64(absoluteToUnixSeconds(absoluteTime)); }

double time64ToAbsoluteTime(uint64_t time)
{
    return static_cast<double>(time64ToTimeval(time).tv_sec - kSecondsFrom1970To2001);
}

double currentAbsoluteTime()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<double>(now.tv_sec - kSecondsFrom1970To2001) + now.tv_nsec / 1e9;
}

void decomposeTime(CalendarZone zone, CalendarFields& fields, double absoluteTime)
{
    const time_t seconds = static_cast<time_t>(absoluteToUnixSeconds(absoluteTime));
    tm parts{};
    if (zone == CalendarZone::Local)
        localtime_r(&seconds, &parts);
    else
        gmtime_r(&seconds, &parts);
    fields[0] = parts.tm_year + 1900;
    fields[1] = parts.tm_mon + 1;
    fields[2] = parts.tm_mday;
    fields[3] = parts.tm_hour;
    fields[4] = parts.tm_min;
    fields[5] = parts.tm_sec;
    fields[6] = 0;
    fields[7] = 0;
}

// mktime and timegm normalise fields that are out of range, so month 13 of 2020 is read as January
// 2021.
double composeTime(const CalendarFields& fields, CalendarZone zone)
{
    tm parts{};
    parts.tm_year = fields[0] - 1900;
    parts.tm_mon = fields[1] - 1;
    parts.tm_mday = fields[2];
    parts.tm_hour = fields[3];
    parts.tm_min = fields[4];
    parts.tm_sec = fields[5];
    // Lets mktime find out whether summer time applies at that local moment; 0 would declare it
    // standard time.
    parts.tm_isdst = -1;
    const time_t seconds = zone == CalendarZone::Local ? mktime(&parts) : timegm(&parts);
    return static_cast<double>(seconds - kSecondsFrom1970To2001);
}

uint64_t fieldsToTime64(const CalendarFields& fields)
{
    return absoluteTimeToTime64(composeTime(fields, CalendarZone::Gmt));
}

uint32_t calendarToUnixSeconds(const CalendarFields& fields)
{
    static constexpr int kMonthDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const int64_t year = fields[0];
    // Days from 1970 to 1 January of the year: the divisions count the leap days of the years
    // before it, and 719050 is 1970 * 365. For 2001 that is 11315 + 8 - 1 + 1 = 11323 days, or
    // 978307200 seconds.
    int64_t days = year * 365 + (year - 1969) / 4 - (year - 1901) / 100 + (year - 1601) / 400 - 719050;
    for (int month = 1; month < fields[1] && month <= 12; ++month)
        days += kMonthDays[month - 1];
    // The year's own leap day counts from March on; the sum above holds those of earlier years.
    if (fields[1] > 2 && isGregorianLeapYear(fields[0]))
        days += 1;
    days += fields[2] - 1;
    return static_cast<uint32_t>(((days * 24 + fields[3]) * 60 + fields[4]) * 60 + fields[5]);
}

uint32_t daysToSeconds(uint32_t days) { return days * 86400; }

uint32_t currentTimeUtcSeconds() { return GetPlatform()->getTimeSystem()->nowSeconds(); }

uint32_t currentTimeLocalSeconds() { return GetPlatform()->getTimeSystem()->nowLocalSeconds(); }

void formatStoredDateTime(const wchar_t* text, wchar_t*& result)
{
    constexpr int kResultSize = 64;
    // Zero-filled, so a text without a colon yields an empty string that the caller still has to
    // free.
    result = new wchar_t[kResultSize]();
    const wchar_t* colon = text ? std::wcschr(text, L':') : nullptr;
    if (!colon)
        return;
    // wcstoul stops at the colon by itself. "1:2" gives (1 << 32) | 2 = 4294967298.
    const uint64_t high = static_cast<uint32_t>(std::wcstoul(text, nullptr, 10));
    const uint64_t low = static_cast<uint32_t>(std::wcstoul(colon + 1, nullptr, 10));
    const uint64_t time = (high << 32) | low;
    GetPlatform()->getTimeSystem()->formatDate(time, result, kResultSize, false, false);
}

} // namespace cpplib
