/*
 * Keeps one number, the sync device id, in the user defaults; reading it gives 0 while none is
 * stored.
 */
#include "sync/driver/SyncDeviceId.h"

#include "base/UserDefaults.h"

namespace Sync {

namespace {
const QLatin1String kDeviceIdKey("deviceId");
}

int64_t getSyncDeviceId() { return cpplib::openUserDefaults()->value(kDeviceIdKey).toLongLong(); }

void setSyncDeviceId(int64_t id) { cpplib::openUserDefaults()->setValue(kDeviceIdKey, static_cast<qlonglong>(id)); }

} // namespace Sync
