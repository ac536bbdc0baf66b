/*
 * Starts a cache with its own empty-handed file list and passes each reported change to the
 * observers in the order they were added.
 */
#include "synclocations/cloudcache/CloudCache.h"

namespace Sync {

using cpplib::TCRefPtr;

CloudCache::CloudCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken)
    : m_platform(platform), m_refreshToken(std::wstring(refreshToken ? refreshToken : L"")),
      m_fileCache(new CloudFileCache(platform, nullptr))
{}

CloudCache::~CloudCache() = default;

void CloudCache::addObserver(TCRefPtr<Observer> observer) { m_observers.push_back(std::move(observer)); }

void CloudCache::notifyObservers(const TCRefPtr<FileCacheChanges>& changes)
{
    // Iterates over a copy, so an observer that adds another during its call cannot invalidate the
    // loop; the newcomer hears later changes only.
    const std::vector<TCRefPtr<Observer>> observers = m_observers;
    for (const TCRefPtr<Observer>& observer : observers)
        observer->invoke(changes);
}

} // namespace Sync
