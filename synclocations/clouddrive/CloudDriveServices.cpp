#include "synclocations/clouddrive/CloudDriveServices.h"

namespace Sync {

using cpplib::TCRefPtr;

namespace {

CloudDriveCacheSource<OneDriveCache>& oneDriveSource()
{
    static CloudDriveCacheSource<OneDriveCache> source;
    return source;
}

CloudDriveCacheSource<GDriveCache>& googleDriveSource()
{
    static CloudDriveCacheSource<GDriveCache> source;
    return source;
}

} // namespace

TCRefPtr<OneDriveCache> OneDriveService::newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken)
{
    if (makers.oneDrive)
        return makers.oneDrive(refreshToken);
    return new OneDriveCache(GetPlatform(), refreshToken);
}

TCRefPtr<GDriveCache> GoogleDriveService::newCache(const CloudDriveCacheMakers& makers, const wchar_t* refreshToken)
{
    if (makers.googleDrive)
        return makers.googleDrive(refreshToken);
    return new GDriveCache(GetPlatform(), refreshToken);
}

TCRefPtr<OneDriveCache> OneDriveService::findCache(const std::wstring& accountId)
{
    if (oneDriveSource().find)
        return oneDriveSource().find(accountId);
    return findOneDriveCache(oneDriveCacheRegistry(), accountId.c_str());
}

TCRefPtr<OneDriveCache> OneDriveService::findOrCreateCache(const std::wstring& accountId,
                                                           const std::wstring& refreshToken)
{
    if (oneDriveSource().findOrCreate)
        return oneDriveSource().findOrCreate(accountId, refreshToken);
    return findOrCreateOneDriveCache(oneDriveCacheRegistry(), accountId.c_str(), refreshToken.c_str());
}

void OneDriveService::setCacheSource(CloudDriveCacheSource<OneDriveCache> source)
{
    oneDriveSource() = std::move(source);
}

uint32_t OneDriveService::doesFileExist(const TCRefPtr<OneDriveCache>& cache, const wchar_t* name, bool& exists)
{
    return cache->doesFileExist(name, exists);
}

uint32_t OneDriveService::download(const TCRefPtr<OneDriveCache>& cache, const wchar_t* name, const wchar_t* localPath,
                                   std::wstring& version)
{
    return cache->downloadCloudWallet(name, localPath, version);
}

uint32_t OneDriveService::upload(const TCRefPtr<OneDriveCache>& cache, const wchar_t* localPath, const wchar_t* name,
                                 const wchar_t* expectedVersion)
{
    return cache->uploadCloudWallet(localPath, name, expectedVersion);
}

uint32_t OneDriveService::accessible(const TCRefPtr<OneDriveCache>& cache, const wchar_t* refreshToken)
{
    return cache->isOneDriveAccessible(refreshToken);
}

std::wstring OneDriveService::currentRefreshToken(const TCRefPtr<OneDriveCache>& cache)
{
    std::wstring token;
    cache->getUpdatedRefreshToken(token);
    return token;
}

TCRefPtr<GDriveCache> GoogleDriveService::findCache(const std::wstring& accountId)
{
    if (googleDriveSource().find)
        return googleDriveSource().find(accountId);
    return findGDriveCache(gdriveCacheRegistry(), accountId.c_str());
}

TCRefPtr<GDriveCache> GoogleDriveService::findOrCreateCache(const std::wstring& accountId,
                                                            const std::wstring& refreshToken)
{
    if (googleDriveSource().findOrCreate)
        return googleDriveSource().findOrCreate(accountId, refreshToken);
    return findOrCreateGDriveCache(gdriveCacheRegistry(), accountId.c_str(), refreshToken.c_str());
}

void GoogleDriveService::setCacheSource(CloudDriveCacheSource<GDriveCache> source)
{
    googleDriveSource() = std::move(source);
}

uint32_t GoogleDriveService::doesFileExist(const TCRefPtr<GDriveCache>& cache, const wchar_t* name, bool& exists)
{
    return uint32_t(GDriveFcns::doesFileExist(cache, name, exists));
}

uint32_t GoogleDriveService::download(const TCRefPtr<GDriveCache>& cache, const wchar_t* name, const wchar_t* localPath,
                                      std::wstring& version)
{
    return uint32_t(GDriveFcns::downloadCloudWallet(cache, name, localPath, version));
}

uint32_t GoogleDriveService::upload(const TCRefPtr<GDriveCache>& cache, const wchar_t* localPath, const wchar_t* name,
                                    const wchar_t* expectedVersion)
{
    return uint32_t(GDriveFcns::uploadCloudWallet(cache, localPath, name, expectedVersion));
}

uint32_t GoogleDriveService::accessible(const TCRefPtr<GDriveCache>& cache, const wchar_t* refreshToken)
{
    return uint32_t(GDriveFcns::isGoogleDriveAccessible(cache, refreshToken));
}

} // namespace Sync
