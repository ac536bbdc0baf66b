#pragma once
#include <ctime>

namespace Sync {

// The one clock of the sync engine's time texts (log header and footer, QA and debug lines).
std::time_t syncNow();
// Replaces the clock (null puts the system clock back); tests fix the time with it.
void setSyncClock(std::time_t (*clock)());
// The clock's time as local calendar time.
std::tm syncLocalTime();

} // namespace Sync
