#pragma once
#include <cstdint>
#include <ctime>
#include <sys/time.h>

// The core's time is a 64-bit count of 100-nanosecond units since 1601-01-01 UTC. The platform's
// "absolute time" counts seconds since 2001-01-01 UTC. Conversions keep whole seconds only.
namespace cpplib {

constexpr int64_t kSecondsFrom1970To2001 = 978307200;

// Eight words: year, month (1-12), day, hour, minute, second, then two that are always 0.
using CalendarFields = int[8];

enum class CalendarZone { Gmt, Local };

uint64_t unixSecondsToTime64(int64_t seconds);
timeval time64ToTimeval(uint64_t time);
uint64_t absoluteTimeToTime64(double absoluteTime);
double time64ToAbsoluteTime(uint64_t time);
// The current time as platform absolute time, fractions included.
double currentAbsoluteTime();

void decomposeTime(CalendarZone zone, CalendarFields& fields, double absoluteTime);
double composeTime(const CalendarFields& fields, CalendarZone zone);
uint64_t fieldsToTime64(const CalendarFields& fields);

// Seconds since 1970 of the fields read as UTC; years before 1970 are not supported.
uint32_t calendarToUnixSeconds(const CalendarFields& fields);
uint32_t daysToSeconds(uint32_t days);

uint32_t currentTimeUtcSeconds();
uint32_t currentTimeLocalSeconds();

// A stored date text is a core time as "high:low" (two unsigned decimals, high half first).
// `result` receives a new array of 64 characters (free with delete[]): the date, or empty text.
void formatStoredDateTime(const wchar_t* text, wchar_t*& result);

} // namespace cpplib
