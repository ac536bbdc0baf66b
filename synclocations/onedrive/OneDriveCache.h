#pragma once
#include "rest/OneDrive.h"
#include "synclocations/cloudcache/CloudCacheOf.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

// One OneDrive account's application folder ("approot") as the sync thread and the windows see
// it: one client, one refresh token and one file list. Every request lists the folder first when
// the list is stale, and completes exactly once on the thread that started it, never inside its
// starter.
class OneDriveCache : public CloudCacheOf<OneDriveCache> {
public:
    class LoginResultArgs : public ResultArgs {
    public:
        LoginResultArgs(std::wstring token, std::wstring id, std::wstring name, std::wstring principal)
            : ResultArgs(Success), refreshToken(std::move(token)), userId(std::move(id)), displayName(std::move(name)),
              userPrincipalName(std::move(principal))
        {}
        const cpprestlib::SecretText refreshToken;
        const std::wstring userId, displayName, userPrincipalName;
    };

    static constexpr const wchar_t* clientId = L"3f9b27c1-8d4e-4a62-9c15-b7e0a4d2f689";

    // The endpoints are Microsoft's; tests give local servers.
    OneDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                  cpprestlib::OneDriveEndpoints endpoints = {}, cpprestlib::BrowserOpener openBrowser = {});
    ~OneDriveCache() override;

    // The cloud-wallet names of the file list, with no call to the service; always true.
    bool getCachedWalletList(std::vector<std::wstring>& out);
    bool wasRefreshTokenUpdated() const;
    bool getUpdatedRefreshToken(std::wstring& out);

    const std::wstring& userPrincipalName() const { return m_userPrincipalName; }
    const std::wstring& userId() const { return m_userId; }

    // 401 → 2, 404 → 4, 412 → 7, 501 → 8, anything else → 3.
    static uint32_t resultForStatus(uint32_t status);

private:
    friend CloudCacheOf; // its requests, written as CloudCacheOf's member classes

    // A fresh client; with empty tokens of issue time 1, so it refreshes before its first call.
    const cpplib::TCRefPtr<cpprestlib::OneDrive>& newClient(bool withStoredToken);

    cpprestlib::OneDriveEndpoints m_endpoints;
    cpprestlib::BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<cpprestlib::OneDrive> m_client;
    std::wstring m_userPrincipalName;
    std::wstring m_userId;
};

} // namespace Sync
