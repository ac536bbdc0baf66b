/*
 * Shares one password cache process-wide under a mutex; a reader's shared pointer keeps its cache
 * alive even after another replaces it.
 */
#include "sync/SyncPasswordCache.h"

#include <mutex>

namespace Sync {

namespace {

std::mutex g_cacheMutex;
std::shared_ptr<SyncPasswordCache> g_cache;

} // namespace

void setSyncPasswordCache(std::shared_ptr<SyncPasswordCache> cache)
{
    std::lock_guard lock(g_cacheMutex);
    g_cache = std::move(cache);
}

std::shared_ptr<SyncPasswordCache> syncPasswordCache()
{
    std::lock_guard lock(g_cacheMutex);
    return g_cache;
}

} // namespace Sync
