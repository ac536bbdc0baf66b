#pragma once
#include <cstdint>

namespace cpplib {
class PlatformFactory;
}

namespace DBWallet {

// The clock of the password lock-out. The start time in the settings record (offset 8) is
// written and compared in one time base everywhere: the platform's local wall-clock seconds.
// 0 when the platform has no clock.
[[nodiscard]] uint32_t lockoutClockSeconds(cpplib::PlatformFactory* platform);

} // namespace DBWallet
