#include "synclocations/cloudcache/BlockingRequest.h"
#include "synclocations/gdrive/GDriveCache.h"

#include <map>

namespace Sync {

using cpplib::TCRefPtr;
using Args = GDriveCache::GDResultArgs;
using Completion = TCRefPtr<GDriveCache::Completion>;

namespace GDriveFcns {

int32_t downloadCloudWallet(const TCRefPtr<GDriveCache>& cache, const wchar_t* name, const wchar_t* localPath,
                            std::wstring& version)
{
    TCRefPtr<Args> payload;
    const uint32_t result = runBlocking<Args>(
        [&](Completion completion) { return cache->downloadFile(name, localPath, std::move(completion)); }, &payload);
    auto* download = dynamic_cast<GDriveCache::DownloadArgs*>(payload.get());
    version = download ? download->version : std::wstring();
    return int32_t(result);
}

int32_t uploadCloudWallet(const TCRefPtr<GDriveCache>& cache, const wchar_t* localPath, const wchar_t* name,
                          const wchar_t* knownVersion)
{
    return int32_t(runBlocking<Args>([&](Completion completion) {
        return cache->uploadFile(name, localPath, knownVersion, std::move(completion));
    }));
}

int32_t doesFileExist(const TCRefPtr<GDriveCache>& cache, const wchar_t* name, bool& exists)
{
    TCRefPtr<Args> payload;
    const uint32_t result = runBlocking<Args>(
        [&](Completion completion) { return cache->doesFileExist(name, std::move(completion)); }, &payload);
    if (auto* found = dynamic_cast<GDriveCache::DoesExistArgs*>(payload.get()))
        exists = found->exists;
    return int32_t(result);
}

int32_t isGoogleDriveAccessible(const TCRefPtr<GDriveCache>& cache, const wchar_t* refreshToken)
{
    return int32_t(
        runBlocking<Args>([&](Completion completion) { return cache->connect(refreshToken, std::move(completion)); }));
}

} // namespace GDriveFcns

// Used from the sync thread only; made once, kept until the process ends.
class GDriveCacheRegistry {
public:
    cpplib::PlatformFactory* platform = GetPlatform();
    std::map<std::wstring, TCRefPtr<GDriveCache>> caches;
};

GDriveCacheRegistry& gdriveCacheRegistry()
{
    static GDriveCacheRegistry registry;
    return registry;
}

TCRefPtr<GDriveCache> findGDriveCache(GDriveCacheRegistry& registry, const wchar_t* key)
{
    const auto found = registry.caches.find(key ? key : L"");
    return found == registry.caches.end() ? nullptr : found->second;
}

TCRefPtr<GDriveCache> findOrCreateGDriveCache(GDriveCacheRegistry& registry, const wchar_t* key,
                                              const wchar_t* refreshToken)
{
    if (TCRefPtr<GDriveCache> cache = findGDriveCache(registry, key))
        return cache;
    TCRefPtr<GDriveCache> cache(new GDriveCache(registry.platform, refreshToken));
    registry.caches[key ? key : L""] = cache;
    return cache;
}

} // namespace Sync
