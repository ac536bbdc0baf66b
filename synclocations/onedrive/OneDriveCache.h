#pragma once
#include "base/CRefCount.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "rest/OneDrive.h"
#include "synclocations/filecache/CloudFileCache.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

// One OneDrive account's application folder ("approot") as the sync thread and the windows see
// it: one client, one refresh token and one file list. Every request lists the folder first when
// the list is stale, and completes exactly once on the thread that started it, never inside its
// starter. The blocking forms wait on the calling thread's event loop.
class OneDriveCache : public cpplib::CRefCount {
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

    // A failed request always delivers this plain form: read the code before downcasting.
    class ODResultArgs : public cpplib::CRefCount {
    public:
        explicit ODResultArgs(uint32_t resultCode) : code(resultCode) {}
        const uint32_t code;
    };
    class LoginResultArgs : public ODResultArgs {
    public:
        LoginResultArgs(std::wstring token, std::wstring id, std::wstring name, std::wstring principal)
            : ODResultArgs(Success), refreshToken(std::move(token)), userId(std::move(id)),
              displayName(std::move(name)), userPrincipalName(std::move(principal))
        {}
        const std::wstring refreshToken, userId, displayName, userPrincipalName;
    };
    class GetWalletListArgs : public ODResultArgs {
    public:
        explicit GetWalletListArgs(std::vector<std::wstring> list) : ODResultArgs(Success), names(std::move(list)) {}
        const std::vector<std::wstring> names;
    };
    class VersionArgs : public ODResultArgs {
    public:
        explicit VersionArgs(std::wstring tag) : ODResultArgs(Success), version(std::move(tag)) {}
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
    class DoesExistArgs : public ODResultArgs {
    public:
        explicit DoesExistArgs(bool found) : ODResultArgs(Success), exists(found) {}
        const bool exists;
    };

    using Completion = cpprestlib::CompletionBlock<cpplib::TCRefPtr<ODResultArgs>>;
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

    static constexpr const wchar_t* clientId = L"3f9b27c1-8d4e-4a62-9c15-b7e0a4d2f689";

    // The endpoints are Microsoft's; tests give local servers.
    OneDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                  cpprestlib::OneDriveEndpoints endpoints = {}, cpprestlib::BrowserOpener openBrowser = {});
    ~OneDriveCache() override;

    bool login(cpplib::TCRefPtr<Completion> completion);
    bool connect(const wchar_t* refreshToken, cpplib::TCRefPtr<Completion> completion);
    bool getWalletList(cpplib::TCRefPtr<Completion> completion);
    bool downloadFile(const wchar_t* name, const wchar_t* localPath, cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(const wchar_t* name, const wchar_t* localPath, const wchar_t* expectedVersion,
                    cpplib::TCRefPtr<Completion> completion);
    bool doesFileExist(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);
    bool getVersion(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* name, cpplib::TCRefPtr<Completion> completion);

    bool getCachedWalletList(std::vector<std::wstring>& out);
    void invalidate() { m_fileCache->setStale(true); }
    bool wasRefreshTokenUpdated() const;
    bool getUpdatedRefreshToken(std::wstring& out);

    // Blocking forms, for the sync thread.
    uint32_t downloadCloudWallet(const wchar_t* name, const wchar_t* localPath, std::wstring& version);
    uint32_t uploadCloudWallet(const wchar_t* localPath, const wchar_t* name, const wchar_t* expectedVersion);
    uint32_t doesFileExist(const wchar_t* name, bool& exists);
    uint32_t isOneDriveAccessible(const wchar_t* refreshToken);

    // Told of the changes each listing, upload and delete brought (nothing in the program
    // registers one).
    void addObserver(cpplib::TCRefPtr<Observer> observer);
    void removeObserver(const cpplib::TCRefPtr<Observer>& observer);

    const std::wstring& refreshToken() const { return m_refreshToken; }
    const std::wstring& displayName() const { return m_displayName; }
    const std::wstring& userPrincipalName() const { return m_userPrincipalName; }
    const std::wstring& userId() const { return m_userId; }
    const std::wstring& lastErrorText() const { return m_lastErrorText; }
    const cpplib::TCRefPtr<CloudFileCache>& fileCache() const { return m_fileCache; }

    // 401 → 2, 404 → 4, 412 → 7, 501 → 8, anything else → 3.
    static uint32_t resultForStatus(uint32_t status);

private:
    friend class AsyncRequest;
    friend class loginRequest;
    friend class connectRequest;
    friend class uploadRequest;
    friend class deleteFileRequest;

    bool startRequest(cpplib::TCRefPtr<AsyncRequest> request);
    // A fresh client; with empty tokens of issue time 1, so it refreshes before its first call.
    const cpplib::TCRefPtr<cpprestlib::OneDrive>& newClient(bool withStoredToken);
    void notifyObservers(const cpplib::TCRefPtr<FileCacheChanges>& changes);

    cpplib::PlatformFactory* m_platform;
    cpprestlib::OneDriveEndpoints m_endpoints;
    cpprestlib::BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<cpprestlib::OneDrive> m_client;
    std::wstring m_refreshToken;
    std::wstring m_displayName;
    std::wstring m_userPrincipalName;
    std::wstring m_userId;
    std::wstring m_lastErrorText;
    cpplib::TCRefPtr<CloudFileCache> m_fileCache;
    std::vector<cpplib::TCRefPtr<Observer>> m_observers;
};

// The process's caches, one per OneDrive user id.
class OneDriveCacheRegistry;
OneDriveCacheRegistry& oneDriveCacheRegistry();
cpplib::TCRefPtr<OneDriveCache> findOrCreateOneDriveCache(OneDriveCacheRegistry& registry, const wchar_t* key,
                                                          const wchar_t* refreshToken);
cpplib::TCRefPtr<OneDriveCache> findOneDriveCache(OneDriveCacheRegistry& registry, const wchar_t* key);

} // namespace Sync
