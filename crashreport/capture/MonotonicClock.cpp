/*
 * Turns monotonic clock readings into nanosecond counts and seconds.
 */
#include "crashreport/capture/MonotonicClock.h"

#include <ctime>

namespace nightjar {

uint64_t monotonicTicks()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint64_t(now.tv_sec) * 1'000'000'000u + uint64_t(now.tv_nsec);
}

// The signed cast makes an end before start negative.
double secondsBetweenTicks(uint64_t start, uint64_t end) { return double(int64_t(end - start)) * 1e-9; }

} // namespace nightjar
