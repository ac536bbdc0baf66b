#pragma once
#include "base/CRefCount.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "rest/GoogleDrive.h"
#include "synclocations/filecache/CloudFileCache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

// One Google account's drive as the sync thread and the windows see it: the client, the refresh
// token, the application folder (found by its custom property, else created) and the file list.
// Every request makes sure of the folder and of a fresh list first, and completes exactly once on
// the thread that started it, never inside its starter.
class GDriveCache : public cpplib::CRefCount {
public:
    enum ResultCode : uint32_t {
        Success = 0,
        Cancelled = 1,
        NotAuthorized = 2,
        GeneralFailure = 3,
        NotFound = 4,
        LoginIncomplete = 5,
        InternalLoginError = 6,
        Conflict = 7,
        NotImplemented = 8,
    };

    // A failed request always delivers this plain form: read the result before downcasting.
    class GDResultArgs : public cpplib::CRefCount {
    public:
        explicit GDResultArgs(uint32_t code) : result(code) {}
        const uint32_t result;
    };
    class LoginResultArgs : public GDResultArgs {
    public:
        LoginResultArgs(std::wstring folder, std::wstring token, std::wstring permission, std::wstring name,
                        std::wstring email)
            : GDResultArgs(Success), appFolderId(std::move(folder)), refreshToken(std::move(token)),
              permissionId(std::move(permission)), displayName(std::move(name)), emailAddress(std::move(email))
        {}
        const std::wstring appFolderId, refreshToken, permissionId, displayName, emailAddress;
    };
    class GetWalletListArgs : public GDResultArgs {
    public:
        explicit GetWalletListArgs(std::vector<std::wstring> list) : GDResultArgs(Success), names(std::move(list)) {}
        const std::vector<std::wstring> names;
    };
    class VersionArgs : public GDResultArgs {
    public:
        explicit VersionArgs(std::wstring tag) : GDResultArgs(Success), version(std::move(tag)) {}
        const std::wstring version;
    };
    class DownloadArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class UploadArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class GetVersionArgs : public VersionArgs {
        using VersionArgs::VersionArgs;
    };
    class DoesExistArgs : public GDResultArgs {
    public:
        explicit DoesExistArgs(bool found) : GDResultArgs(Success), exists(found) {}
        const bool exists;
    };

    using Completion = cpprestlib::CompletionBlock<cpplib::TCRefPtr<GDResultArgs>>;
    using Observer = cpprestlib::CompletionBlock<cpplib::TCRefPtr<FileCacheChanges>>;

    class AsyncRequest;
    class loginRequest;
    class connectRequest;
    class getWalletListRequest;
    class downloadRequest;
    class uploadRequest;
    class doesFileExistRequest;
    class getVersionRequesst;
    class deleteFileRequest;

    // The application folder: recognised by this property alone, never by its title.
    static constexpr const wchar_t* appFolderTitle = L"Kestrin-Tandrel";
    static constexpr const wchar_t* appFolderPropertyKey = L"KestrinSyncFolder";
    static constexpr const wchar_t* appFolderPropertyValue = L"true";
    static constexpr const wchar_t* folderMimeType = L"application/vnd.google-apps.folder";

    // The endpoints are Google's; tests give local servers.
    GDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                cpprestlib::GoogleDriveEndpoints endpoints = {}, cpprestlib::BrowserOpener openBrowser = {});
    ~GDriveCache() override;

    bool login(cpplib::TCRefPtr<Completion> completion);
    bool connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion);
    bool getWalletList(cpplib::TCRefPtr<Completion> completion);
    bool downloadFile(const wchar_t* name, const wchar_t* localPath, cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* knownVersion,
                    cpplib::TCRefPtr<Completion> completion);
    bool doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);
    bool getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);

    std::vector<std::wstring> getCachedWalletList() { return m_fileCache->getWalletList(); }
    void invalidate() { m_fileCache->setStale(true); }

    void addObserver(cpplib::TCRefPtr<Observer> observer);
    void removeObserver(const cpplib::TCRefPtr<Observer>& observer);

    const std::wstring& appFolderId() const { return m_appFolderId; }
    const std::wstring& refreshToken() const { return m_refreshToken; }
    const std::wstring& displayName() const { return m_displayName; }
    const std::wstring& emailAddress() const { return m_emailAddress; }
    const std::wstring& permissionId() const { return m_permissionId; }
    const cpplib::TCRefPtr<CloudFileCache>& fileCache() const { return m_fileCache; }

private:
    friend class AsyncRequest;
    friend class loginRequest;
    friend class connectRequest;

    bool startRequest(cpplib::TCRefPtr<AsyncRequest> request);
    // A fresh client; with the stored refresh token and an expired access token when asked.
    const cpplib::TCRefPtr<cpprestlib::GoogleDrive>& newClient(bool withStoredToken);
    void notifyObservers(const cpplib::TCRefPtr<FileCacheChanges>& changes);

    cpplib::PlatformFactory* m_platform;
    cpprestlib::GoogleDriveEndpoints m_endpoints;
    cpprestlib::BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<cpprestlib::GoogleDrive> m_client;
    std::wstring m_appFolderId;
    std::wstring m_refreshToken;
    std::wstring m_displayName;
    std::wstring m_emailAddress;
    std::wstring m_permissionId;
    cpplib::TCRefPtr<CloudFileCache> m_fileCache;
    std::vector<cpplib::TCRefPtr<Observer>> m_observers;
};

// The blocking forms, for the sync thread: each waits on the calling thread's event loop.
namespace GDriveFcns {
int32_t downloadCloudWallet(const cpplib::TCRefPtr<GDriveCache>& cache, const wchar_t* name, const wchar_t* localPath,
                            std::wstring& version);
int32_t uploadCloudWallet(const cpplib::TCRefPtr<GDriveCache>& cache, const wchar_t* localPath, const wchar_t* name,
                          const wchar_t* knownVersion);
int32_t doesFileExist(const cpplib::TCRefPtr<GDriveCache>& cache, const wchar_t* name, bool& exists);
int32_t isGoogleDriveAccessible(const cpplib::TCRefPtr<GDriveCache>& cache, const wchar_t* refreshToken);
} // namespace GDriveFcns

// The process's caches, one per Google account's permission id.
class GDriveCacheRegistry;
GDriveCacheRegistry& gdriveCacheRegistry();
cpplib::TCRefPtr<GDriveCache> findGDriveCache(GDriveCacheRegistry& registry, const wchar_t* key);
cpplib::TCRefPtr<GDriveCache> findOrCreateGDriveCache(GDriveCacheRegistry& registry, const wchar_t* key,
                                                      const wchar_t* refreshToken);

} // namespace Sync
