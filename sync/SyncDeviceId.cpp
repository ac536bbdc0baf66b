/*
 * Keeps this device's id in the user defaults; an id never stored, or not a number, reads as 0.
 */
#include "sync/SyncDeviceId.h"

#include "base/posix/UserDefaults.h"

namespace Sync {

namespace {
const QLatin1String kDeviceIdKey("deviceId");
}

int64_t getSyncDeviceId() { return platformlibposix::openUserDefaults()->value(kDeviceIdKey).toLongLong(); }

void setSyncDeviceId(int64_t id)
{
    platformlibposix::openUserDefaults()->setValue(kDeviceIdKey, static_cast<qlonglong>(id));
}

} // namespace Sync
