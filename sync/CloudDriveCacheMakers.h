#pragma once
#include "base/TCRefPtr.h"

#include <functional>

namespace Sync {

class OneDriveCache;
class GDriveCache;

// How the caches of the windows (those outside the sync run's registry) are made: the program's
// sign in through the user's browser, a test's talk to its local fake services. An empty maker
// makes a cache over the platform and the service's own hosts, with no browser.
template <class Cache>
using CloudDriveCacheMaker = std::function<cpplib::TCRefPtr<Cache>(const wchar_t* refreshToken)>;

struct CloudDriveCacheMakers {
    CloudDriveCacheMaker<OneDriveCache> oneDrive;
    CloudDriveCacheMaker<GDriveCache> googleDrive;
};

} // namespace Sync
