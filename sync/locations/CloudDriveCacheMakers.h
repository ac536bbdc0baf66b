#pragma once
#include "base/TCRefPtr.h"
#include "sync/locations/SyncLocation.h"

#include <functional>
#include <map>

namespace Sync {

class CloudCache;

// How the caches of the windows (those outside the sync run's registry) are made, by the drive's
// kind: the program's sign in through the user's browser, a test's talk to its local fake services.
// A kind with no maker makes a cache over the platform and the service's own hosts, with no browser.
// A maker makes the cache of its kind's drive.
using CloudDriveCacheMaker = std::function<cpplib::TCRefPtr<CloudCache>(const wchar_t* refreshToken)>;
using CloudDriveCacheMakers = std::map<SyncLocationKind, CloudDriveCacheMaker>;

} // namespace Sync
