#include "synclocations/onedrive/OneDriveCache.h"

#include <map>

namespace Sync {

// Used from the sync thread only; made once, kept until the process ends.
class OneDriveCacheRegistry {
public:
    cpplib::PlatformFactory* platform = GetPlatform();
    std::map<std::wstring, cpplib::TCRefPtr<OneDriveCache>> caches;
};

OneDriveCacheRegistry& oneDriveCacheRegistry()
{
    static OneDriveCacheRegistry registry;
    return registry;
}

cpplib::TCRefPtr<OneDriveCache> findOrCreateOneDriveCache(OneDriveCacheRegistry& registry, const wchar_t* key,
                                                          const wchar_t* refreshToken)
{
    cpplib::TCRefPtr<OneDriveCache>& cache = registry.caches[key ? key : L""];
    if (!cache)
        cache = new OneDriveCache(registry.platform, refreshToken);
    return cache;
}

cpplib::TCRefPtr<OneDriveCache> findOneDriveCache(OneDriveCacheRegistry& registry, const wchar_t* key)
{
    const auto found = registry.caches.find(key ? key : L"");
    return found == registry.caches.end() ? nullptr : found->second;
}

} // namespace Sync
