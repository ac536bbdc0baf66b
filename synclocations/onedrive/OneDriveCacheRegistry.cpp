#include "synclocations/cloudcache/CloudCacheRegistry.h"
#include "synclocations/onedrive/OneDriveCache.h"

namespace Sync {

class OneDriveCacheRegistry : public CloudCacheRegistry<OneDriveCache> {};

OneDriveCacheRegistry& oneDriveCacheRegistry()
{
    static OneDriveCacheRegistry registry;
    return registry;
}

cpplib::TCRefPtr<OneDriveCache> findOrCreateOneDriveCache(OneDriveCacheRegistry& registry, const wchar_t* key,
                                                          const wchar_t* refreshToken)
{
    return registry.findOrCreate(key, refreshToken);
}

cpplib::TCRefPtr<OneDriveCache> findOneDriveCache(OneDriveCacheRegistry& registry, const wchar_t* key)
{
    return registry.find(key);
}

} // namespace Sync
