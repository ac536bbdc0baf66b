/*
 * Reads the time through one swappable atomic function pointer, so replacing the clock changes
 * both the raw time and the calendar time.
 */
#include "sync/log/SyncClock.h"

#include <atomic>

namespace Sync {

namespace {

std::time_t systemNow() { return std::time(nullptr); }

std::atomic<std::time_t (*)()> g_clock{systemNow};

} // namespace

std::time_t syncNow() { return g_clock.load()(); }

void setSyncClock(std::time_t (*clock)()) { g_clock.store(clock ? clock : systemNow); }

std::tm syncLocalTime()
{
    const std::time_t now = syncNow();
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

} // namespace Sync
