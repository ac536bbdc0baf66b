#pragma once
#include "rest/GoogleDrive.h"
#include "synclocations/cloudcache/CloudCacheOf.h"
#include "synclocations/gdrive/GoogleClientRegistration.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Sync {

// One Google account's drive as the sync thread and the windows see it: the client, the refresh
// token, the application folder (found by its custom property, else created) and the file list.
// Every request makes sure of the folder and of a fresh list first, and completes exactly once on
// the thread that started it, never inside its starter.
class GDriveCache : public CloudCacheOf<GDriveCache> {
public:
    class LoginResultArgs : public ResultArgs {
    public:
        LoginResultArgs(std::wstring folder, std::wstring token, std::wstring permission, std::wstring name,
                        std::wstring email)
            : ResultArgs(Success), appFolderId(std::move(folder)), refreshToken(std::move(token)),
              permissionId(std::move(permission)), displayName(std::move(name)), emailAddress(std::move(email))
        {}
        const std::wstring appFolderId;
        const cpprestlib::SecretText refreshToken;
        const std::wstring permissionId, displayName, emailAddress;
    };

    // The application folder: recognised by this property alone, never by its title.
    static constexpr const wchar_t* appFolderTitle = L"Kestrin-Tandrel";
    static constexpr const wchar_t* appFolderPropertyKey = L"KestrinSyncFolder";
    static constexpr const wchar_t* appFolderPropertyValue = L"true";
    static constexpr const wchar_t* folderMimeType = L"application/vnd.google-apps.folder";

    // The endpoints are Google's and the registration the build's; tests give local servers and
    // their own. Without a client id every request ends with LoginIncomplete and lastErrorText
    // says why.
    GDriveCache(cpplib::PlatformFactory* platform, const wchar_t* refreshToken,
                cpprestlib::GoogleDriveEndpoints endpoints = {}, cpprestlib::BrowserOpener openBrowser = {},
                GoogleClientRegistration registration = builtInGoogleClient());
    ~GDriveCache() override;

    // The cloud-wallet names of the file list, with no call to the service.
    std::vector<std::wstring> getCachedWalletList() { return m_fileCache->getWalletList(); }

    const std::wstring& appFolderId() const { return m_appFolderId; }
    const std::wstring& emailAddress() const { return m_emailAddress; }
    const std::wstring& permissionId() const { return m_permissionId; }

private:
    friend CloudCacheOf; // its requests, written as CloudCacheOf's member classes

    // A fresh client; with the stored refresh token and an expired access token when asked.
    const cpplib::TCRefPtr<cpprestlib::GoogleDrive>& newClient(bool withStoredToken);

    cpprestlib::GoogleDriveEndpoints m_endpoints;
    GoogleClientRegistration m_registration;
    cpprestlib::BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<cpprestlib::GoogleDrive> m_client;
    std::wstring m_appFolderId;
    std::wstring m_emailAddress;
    std::wstring m_permissionId;
};

} // namespace Sync
