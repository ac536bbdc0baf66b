#pragma once
#include <cstdint>

namespace Sync {

// This computer's id in the device lists of cloud wallets, kept under "deviceId" in the settings
// store; 0 when none is stored.
int64_t getSyncDeviceId();
void setSyncDeviceId(int64_t id);

} // namespace Sync
