#pragma once
#include "base/TCRefPtr.h"
#include "sync/CloudDriveCacheMakers.h"
#include "sync/SyncLocation.h"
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

// What differs between OneDrive and Google Drive for the wallet views and locations; everything
// else is one design over these.
struct OneDriveService {
    using Cache = OneDriveCache;
    static constexpr uint32_t kind = kLocationOneDrive;
    // The service in log lines and the set-up's windows.
    static constexpr const wchar_t* serviceName = L"OneDrive";

    static cpplib::TCRefPtr<Cache> findCache(const std::wstring& accountId);
    static cpplib::TCRefPtr<Cache> findOrCreateCache(const std::wstring& accountId, const std::wstring& refreshToken);
    static void setCacheSource(CloudDriveCacheSource<Cache> source);
    // A cache of its own, not in the registry, by the makers' maker; a null token keeps none.
    static cpplib::TCRefPtr<Cache> newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken);

    static uint32_t doesFileExist(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* name, bool& exists);
    static uint32_t download(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* name, const wchar_t* localPath,
                             std::wstring& version);
    static uint32_t upload(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* localPath, const wchar_t* name,
                           const wchar_t* expectedVersion);
    static uint32_t accessible(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* refreshToken);
    // OneDrive hands out a new refresh token with a refresh; the location keeps the newest.
    static constexpr bool rotatesRefreshToken = true;
    // The token the account's client was handed last, else the cache's own.
    static std::wstring currentRefreshToken(const cpplib::TCRefPtr<Cache>& cache);
};

struct GoogleDriveService {
    using Cache = GDriveCache;
    static constexpr uint32_t kind = kLocationGoogleDrive;
    static constexpr const wchar_t* serviceName = L"Google Drive";

    static cpplib::TCRefPtr<Cache> findCache(const std::wstring& accountId);
    static cpplib::TCRefPtr<Cache> findOrCreateCache(const std::wstring& accountId, const std::wstring& refreshToken);
    static void setCacheSource(CloudDriveCacheSource<Cache> source);
    // A cache of its own, not in the registry, by the makers' maker; a null token keeps none.
    static cpplib::TCRefPtr<Cache> newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken);

    static uint32_t doesFileExist(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* name, bool& exists);
    static uint32_t download(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* name, const wchar_t* localPath,
                             std::wstring& version);
    static uint32_t upload(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* localPath, const wchar_t* name,
                           const wchar_t* expectedVersion);
    static uint32_t accessible(const cpplib::TCRefPtr<Cache>& cache, const wchar_t* refreshToken);
    static constexpr bool rotatesRefreshToken = false;
};

} // namespace Sync
