/*
 * Offers the cache's asynchronous requests as plain blocking calls that return the outcome as an
 * int32_t, and keeps the registry through which callers share caches by key. Each call takes the
 * cache it works on, which a caller gets from the registry functions.
 */
#include "synclocations/cloudcache/BlockingRequest.h"
#include "synclocations/cloudcache/CloudCacheRegistry.h"
#include "synclocations/gdrive/GDriveCache.h"

namespace Sync {

using cpplib::TCRefPtr;
using Args = GDriveCache::GDResultArgs;

namespace GDriveFcns {

int32_t downloadCloudWallet(const TCRefPtr<GDriveCache>& cache, const wchar_t* name, const wchar_t* localPath,
                            std::wstring& version)
{
    return int32_t(blockingDownload<Args>(*cache, name, localPath, version));
}

int32_t uploadCloudWallet(const TCRefPtr<GDriveCache>& cache, const wchar_t* localPath, const wchar_t* name,
                          const wchar_t* knownVersion)
{
    return int32_t(blockingUpload<Args>(*cache, localPath, name, knownVersion));
}

int32_t doesFileExist(const TCRefPtr<GDriveCache>& cache, const wchar_t* name, bool& exists)
{
    return int32_t(blockingDoesFileExist<Args>(*cache, name, exists));
}

int32_t isGoogleDriveAccessible(const TCRefPtr<GDriveCache>& cache, const wchar_t* refreshToken)
{
    return int32_t(blockingConnect<Args>(*cache, refreshToken));
}

} // namespace GDriveFcns

// A class of its own and not an alias, so other headers can forward-declare it by name.
class GDriveCacheRegistry : public CloudCacheRegistry<GDriveCache> {};

GDriveCacheRegistry& gdriveCacheRegistry()
{
    // Built on the first call, which C++ makes safe between threads, and then shared by every
    // caller.
    static GDriveCacheRegistry registry;
    return registry;
}

TCRefPtr<GDriveCache> findGDriveCache(GDriveCacheRegistry& registry, const wchar_t* key) { return registry.find(key); }

TCRefPtr<GDriveCache> findOrCreateGDriveCache(GDriveCacheRegistry& registry, const wchar_t* key,
                                              const wchar_t* refreshToken)
{
    return registry.findOrCreate(key, refreshToken);
}

} // namespace Sync
