/*
 * Defines the cache lookup shared by the drive services and instantiates it for OneDrive and
 * Google Drive. An account's cache comes from the replaceable source if that has the matching
 * function, and from the service's own registry otherwise. A cache from newCache() enters neither.
 */
#include "synclocations/clouddrive/CloudDriveServices.h"

namespace Sync {

using cpplib::TCRefPtr;

// The names are specialized before the instantiations at the end, as the language wants a
// specialization declared before anything instantiates the member.
template <>
const wchar_t* const OneDriveService::serviceName = L"OneDrive";
template <>
const wchar_t* const GoogleDriveService::serviceName = L"Google Drive";

template <class C, uint32_t K, CloudDriveCacheMaker<C> CloudDriveCacheMakers::*M, bool R>
CloudCacheRegistry<C>& CloudDriveService<C, K, M, R>::registry()
{
    // One registry for each set of template arguments, so the two drives never share caches.
    static CloudCacheRegistry<C> registry;
    return registry;
}

template <class C, uint32_t K, CloudDriveCacheMaker<C> CloudDriveCacheMakers::*M, bool R>
CloudDriveCacheSource<C>& CloudDriveService<C, K, M, R>::source()
{
    static CloudDriveCacheSource<C> source;
    return source;
}

template <class C, uint32_t K, CloudDriveCacheMaker<C> CloudDriveCacheMakers::*M, bool R>
TCRefPtr<C> CloudDriveService<C, K, M, R>::newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken)
{
    // M selects the maker's field at compile time: the OneDrive instantiation reads
    // makers.oneDrive. An empty maker means the real cache.
    if (makers.*M)
        return (makers.*M)(refreshToken);
    return new C(GetPlatform(), refreshToken);
}

template <class C, uint32_t K, CloudDriveCacheMaker<C> CloudDriveCacheMakers::*M, bool R>
TCRefPtr<C> CloudDriveService<C, K, M, R>::findCache(const std::wstring& accountId)
{
    if (source().find)
        return source().find(accountId);
    return registry().find(accountId.c_str());
}

template <class C, uint32_t K, CloudDriveCacheMaker<C> CloudDriveCacheMakers::*M, bool R>
TCRefPtr<C> CloudDriveService<C, K, M, R>::findOrCreateCache(const std::wstring& accountId,
                                                             const std::wstring& refreshToken)
{
    if (source().findOrCreate)
        return source().findOrCreate(accountId, refreshToken);
    return registry().findOrCreate(accountId.c_str(), refreshToken.c_str());
}

template <class C, uint32_t K, CloudDriveCacheMaker<C> CloudDriveCacheMakers::*M, bool R>
void CloudDriveService<C, K, M, R>::setCacheSource(CloudDriveCacheSource<C> source)
{
    // The previous source is dropped whole, so a function left empty in the new one falls back to
    // the registry.
    CloudDriveService::source() = std::move(source);
}

// The member bodies are visible only in this source, so another drive needs its own line here to
// link.
template struct CloudDriveService<OneDriveCache, kLocationOneDrive, &CloudDriveCacheMakers::oneDrive, true>;
template struct CloudDriveService<GDriveCache, kLocationGoogleDrive, &CloudDriveCacheMakers::googleDrive, false>;

} // namespace Sync
