#pragma once
#include "base/TCRefPtr.h"
#include "sync/locations/CloudDriveCacheMakers.h"
#include "synclocations/cloudcache/CloudCacheRegistry.h"

#include <functional>
#include <string>

namespace Sync {

// Where the cloud-drive locations find an account's cache during a run: the process's registry,
// unless a test put its own (local fake services).
template <class Cache>
struct CloudDriveCacheSource {
    std::function<cpplib::TCRefPtr<Cache>(const std::wstring& accountId)> find;
    std::function<cpplib::TCRefPtr<Cache>(const std::wstring& accountId, const std::wstring& refreshToken)>
        findOrCreate;
};

// What a drive's facts are unless it says otherwise: a refresh leaves the refresh token as it was.
struct CloudDriveFacts {
    static constexpr bool rotatesRefreshToken = false;
};

// One cloud drive for the wallet views and locations: everything else is one design over what
// differs in the drive's facts (its folder's service header), `Drive`: its `Cache`, its `kind`, its
// `serviceName` in log lines and the set-up's windows, its `accountKind` where a text names an
// account, and whether a refresh hands out a new refresh token (`rotatesRefreshToken`: OneDrive's
// does, the location keeps the newest). The drive's source instantiates it
// (CloudDriveServiceMembers.h) with its location and wallet view.
template <class Drive>
struct CloudDriveService : Drive {
    using Cache = typename Drive::Cache;

    // The process's caches of the service, one per account.
    static CloudCacheRegistry<Cache>& registry();
    static cpplib::TCRefPtr<Cache> findCache(const std::wstring& accountId);
    static cpplib::TCRefPtr<Cache> findOrCreateCache(const std::wstring& accountId, const std::wstring& refreshToken);
    static void setCacheSource(CloudDriveCacheSource<Cache> source);
    // A cache of its own, not in the registry, by the makers' maker of the kind; a null token keeps
    // none.
    static cpplib::TCRefPtr<Cache> newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken);

private:
    static CloudDriveCacheSource<Cache>& source();
};

} // namespace Sync
