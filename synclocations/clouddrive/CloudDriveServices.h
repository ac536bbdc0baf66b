#pragma once
#include "base/TCRefPtr.h"
#include "sync/CloudDriveCacheMakers.h"
#include "sync/SyncLocation.h"
#include "synclocations/cloudcache/CloudCacheRegistry.h"
#include "synclocations/gdrive/GDriveCache.h"
#include "synclocations/onedrive/OneDriveCache.h"

#include <cstdint>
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

// One cloud drive for the wallet views and locations: everything else is one design over what
// differs here, the cache, the kind, the service's name, where the windows' makers keep its maker
// and whether a refresh hands out a new refresh token (OneDrive's does: the location keeps the
// newest).
template <class CacheType, uint32_t Kind, CloudDriveCacheMaker<CacheType> CloudDriveCacheMakers::*Maker,
          bool RotatesRefreshToken>
struct CloudDriveService {
    using Cache = CacheType;
    static constexpr uint32_t kind = Kind;
    static constexpr bool rotatesRefreshToken = RotatesRefreshToken;
    static constexpr CloudDriveCacheMaker<CacheType> CloudDriveCacheMakers::*maker = Maker;
    // The service in log lines and the set-up's windows.
    static const wchar_t* const serviceName;

    // The process's caches of the service, one per account.
    static CloudCacheRegistry<Cache>& registry();
    static cpplib::TCRefPtr<Cache> findCache(const std::wstring& accountId);
    static cpplib::TCRefPtr<Cache> findOrCreateCache(const std::wstring& accountId, const std::wstring& refreshToken);
    static void setCacheSource(CloudDriveCacheSource<Cache> source);
    // A cache of its own, not in the registry, by the makers' maker; a null token keeps none.
    static cpplib::TCRefPtr<Cache> newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken);

private:
    static CloudDriveCacheSource<Cache>& source();
};

using OneDriveService = CloudDriveService<OneDriveCache, kLocationOneDrive, &CloudDriveCacheMakers::oneDrive, true>;
using GoogleDriveService =
    CloudDriveService<GDriveCache, kLocationGoogleDrive, &CloudDriveCacheMakers::googleDrive, false>;

template <>
const wchar_t* const OneDriveService::serviceName;
template <>
const wchar_t* const GoogleDriveService::serviceName;

extern template struct CloudDriveService<OneDriveCache, kLocationOneDrive, &CloudDriveCacheMakers::oneDrive, true>;
extern template struct CloudDriveService<GDriveCache, kLocationGoogleDrive, &CloudDriveCacheMakers::googleDrive, false>;

} // namespace Sync
