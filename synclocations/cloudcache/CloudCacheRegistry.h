#pragma once
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"

#include <map>
#include <string>

namespace Sync {

// The process's caches of one cloud service, one per account key. Used from the sync thread only;
// made once, kept until the process ends.
template <class Cache>
class CloudCacheRegistry {
public:
    cpplib::TCRefPtr<Cache> find(const wchar_t* key) const
    {
        const auto found = m_caches.find(key ? key : L"");
        return found == m_caches.end() ? nullptr : found->second;
    }

    cpplib::TCRefPtr<Cache> findOrCreate(const wchar_t* key, const wchar_t* refreshToken)
    {
        cpplib::TCRefPtr<Cache>& cache = m_caches[key ? key : L""];
        if (!cache)
            cache = new Cache(m_platform, refreshToken);
        return cache;
    }

private:
    cpplib::PlatformFactory* m_platform = GetPlatform();
    std::map<std::wstring, cpplib::TCRefPtr<Cache>> m_caches;
};

} // namespace Sync
