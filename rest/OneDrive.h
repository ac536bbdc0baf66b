#pragma once
#include "base/FileSystem.h"
#include "rest/CloudDriveClient.h"

#include <cstdint>
#include <list>
#include <string>

namespace cpprestlib {

// Where the OneDrive client's requests go: Microsoft's public endpoints, or local servers in
// tests.
struct OneDriveEndpoints {
    std::wstring login = L"https://login.microsoftonline.com"; // authorization and tokens
    std::wstring graph = L"https://graph.microsoft.com";
};

// The client of the Microsoft identity platform and Microsoft Graph version 1.0 for OneDrive, a
// public client (no secret).
class OneDrive : public CloudDriveClient {
public:
    using Endpoints = OneDriveEndpoints;

    // The platform gives the time, random bytes and file sizes; the opener shows the sign-in page.
    OneDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, Endpoints endpoints = Endpoints(),
             BrowserOpener openBrowser = BrowserOpener());
    ~OneDrive() override;

    // As the shared forms, and both clear refreshTokenUpdated.
    void getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime, uint32_t* expiresIn);
    bool setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime, uint32_t expiresIn);
    // Whether a token refresh succeeded since the tokens were last read or set: the caller then
    // stores the new refresh token.
    bool refreshTokenUpdated() const { return m_refreshTokenUpdated; }

    bool getFileList(const wchar_t* folder, const std::list<std::wstring>& fields,
                     cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name,
                    cpplib::TCRefPtr<Completion> completion);
    bool updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* itemId, const wchar_t* ifMatchTag,
                    cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* itemId, cpplib::TCRefPtr<Completion> completion);

private:
    void addClientFields(FormBody& body, TokenGrant grant) const override;
    cpplib::TCRefPtr<HTTPUrl> signInUrl(const std::wstring& redirectUri, const std::wstring& state,
                                        const std::wstring& codeChallenge) const override;
    std::optional<std::wstring> takeRefreshReply(const HTTPClient::Args& args) override;
    std::wstring fileRecordPath(const std::wstring& fileId) const override;

    bool m_refreshTokenUpdated = false;
    Endpoints m_endpoints;
};

} // namespace cpprestlib
