#pragma once

#include <cstdint>

namespace nightjar {

// Ticks of the monotonic clock: nanoseconds, so the timebase is 1/1.
uint64_t monotonicTicks();

// Seconds between two tick readings.
double secondsBetweenTicks(uint64_t start, uint64_t end);

} // namespace nightjar
