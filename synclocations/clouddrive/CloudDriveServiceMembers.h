/*
 * Gives each drive service its own cache registry and a replaceable source that is asked before
 * it. Lookups by account go to the source's function if one is set and otherwise to the registry,
 * while newCache() bypasses both.
 */
#pragma once
#include "synclocations/cloudcache/CloudCache.h"
#include "synclocations/clouddrive/CloudDriveServices.h"

// The members of a drive service, for the drive's source that instantiates it.

namespace Sync {

template <class D>
CloudCacheRegistry<typename CloudDriveService<D>::Cache>& CloudDriveService<D>::registry()
{
    // A static of a template member: one registry for each drive, built on first use.
    static CloudCacheRegistry<Cache> registry;
    return registry;
}

template <class D>
CloudDriveCacheSource<typename CloudDriveService<D>::Cache>& CloudDriveService<D>::source()
{
    static CloudDriveCacheSource<Cache> source;
    return source;
}

template <class D>
cpplib::TCRefPtr<typename CloudDriveService<D>::Cache>
CloudDriveService<D>::newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken)
{
    const auto maker = makers.find(D::kind);
    // A kind without an entry and an entry with an empty maker both fall through to the real
    // cache.
    if (maker != makers.end() && maker->second) {
        const cpplib::TCRefPtr<CloudCache> made = maker->second(refreshToken);
        // A maker's cache of another type ends as null, not as the real cache.
        return dynamic_cast<Cache*>(made.get());
    }
    return new Cache(GetPlatform(), refreshToken);
}

template <class D>
cpplib::TCRefPtr<typename CloudDriveService<D>::Cache> CloudDriveService<D>::findCache(const std::wstring& accountId)
{
    // Each function of the source is tested on its own, so a source that sets only one leaves the
    // other lookup to the registry.
    if (source().find)
        return source().find(accountId);
    return registry().find(accountId.c_str());
}

template <class D>
cpplib::TCRefPtr<typename CloudDriveService<D>::Cache>
CloudDriveService<D>::findOrCreateCache(const std::wstring& accountId, const std::wstring& refreshToken)
{
    if (source().findOrCreate)
        return source().findOrCreate(accountId, refreshToken);
    return registry().findOrCreate(accountId.c_str(), refreshToken.c_str());
}

template <class D>
void CloudDriveService<D>::setCacheSource(CloudDriveCacheSource<Cache> source)
{
    // Replaces both functions together; a default-constructed source brings the registry back.
    CloudDriveService::source() = std::move(source);
}

} // namespace Sync
