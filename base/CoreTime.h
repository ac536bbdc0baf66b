#pragma once
#include <cstdint>

namespace cpplib {

// The core's time: 100-nanosecond units since 1601-01-01 UTC.
constexpr int64_t kCoreTimeUnitsPerSecond = 10000000;
constexpr int64_t kCoreTimeOfUnixEpoch = 116444736000000000;

// Whole seconds since 1970 to core time; fractions of a second are not carried.
constexpr uint64_t coreTimeFromUnixSeconds(int64_t seconds)
{
    return static_cast<uint64_t>(seconds * kCoreTimeUnitsPerSecond + kCoreTimeOfUnixEpoch);
}

// Core time to seconds and microseconds since 1970. Times before 1970 round the seconds down so
// that the microseconds stay in 0..999999, as the system's time structures require.
constexpr void unixTimeFromCoreTime(uint64_t time, int64_t& seconds, int64_t& microseconds)
{
    const int64_t sinceEpoch = static_cast<int64_t>(time) - kCoreTimeOfUnixEpoch;
    seconds = sinceEpoch / kCoreTimeUnitsPerSecond;
    int64_t remainder = sinceEpoch % kCoreTimeUnitsPerSecond;
    if (remainder < 0) {
        seconds -= 1;
        remainder += kCoreTimeUnitsPerSecond;
    }
    microseconds = remainder / 10;
}

} // namespace cpplib
