#pragma once
#include "base/CRefCount.h"
#include "base/FileSystem.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/http/CompletionBlock.h"
#include "base/http/HTTPClient.h"
#include "rest/OAuthTokens.h"
#include "rest/SignInListener.h"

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
// public client (no secret). Each operation is a request object started by a call that answers
// at once; true means its completion block will be called exactly once, on this thread's event
// loop, false that nothing started. The client, its HTTP client and its sign-in listener belong
// to the thread that made them.
class OneDrive : public cpplib::CRefCount {
public:
    using Endpoints = OneDriveEndpoints;

    class CompletionArgs;
    class GetUserInfoCompletionArgs;
    class GetFileListCompletionArgs;
    class UploadFileCompletionArgs;
    class UpdateFileCompletionArgs;
    class DownloadFileCompletionArgs;
    class AsyncRequest;
    class loginRequest;
    class getUserInfoRequest;
    class getFileListRequest;
    class uploadFileRequest;
    class updateFileRequest;
    class downloadFileRequest;
    class deleteFileRequest;
    using Completion = CompletionBlock<cpplib::TCRefPtr<CompletionArgs>>;

    // The platform gives the time, random bytes and file sizes; the opener shows the sign-in page.
    OneDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, Endpoints endpoints = Endpoints(),
             BrowserOpener openBrowser = BrowserOpener());
    ~OneDrive() override;

    // Copies out each value whose pointer is not null; clears refreshTokenUpdated.
    void getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime, uint32_t* expiresIn);
    // Sets each text that is not null and each number that is not 0; clears refreshTokenUpdated;
    // always true.
    bool setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime, uint32_t expiresIn);
    // Whether a token refresh succeeded since the tokens were last read or set: the caller then
    // stores the new refresh token.
    bool refreshTokenUpdated() const { return m_refreshTokenUpdated; }

    bool login(cpplib::TCRefPtr<Completion> completion);
    bool getUserInfo(cpplib::TCRefPtr<Completion> completion);
    bool getFileList(const wchar_t* folder, const std::list<std::wstring>& fields,
                     cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name,
                    cpplib::TCRefPtr<Completion> completion);
    bool updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* itemId, const wchar_t* ifMatchTag,
                    cpplib::TCRefPtr<Completion> completion);
    bool downloadFile(const wchar_t* itemId, const wchar_t* knownTag, cpplib::TCRefPtr<cpplib::File> destination,
                      cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* itemId, cpplib::TCRefPtr<Completion> completion);

    // Starts the request (after a token refresh when it needs one); a started request is kept
    // until it finishes.
    bool startRequest(cpplib::TCRefPtr<AsyncRequest> request);
    // "Authorization: Bearer <access token>", replacing any earlier value.
    void addAuthorization(HTTPRequest& request) const;

    // Tests put a client in place of the platform's that fails where they need it to.
    void setHTTPClientForTesting(cpplib::TCRefPtr<HTTPClient> client) { m_httpClient = std::move(client); }

private:
    uint32_t now() const;

    cpplib::PlatformFactory* m_platform;
    SecretText m_clientId;
    OAuthTokens m_tokens;
    bool m_refreshTokenUpdated = false;
    Endpoints m_endpoints;
    BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<HTTPClient> m_httpClient;
    SignInListener m_loopbackServer;
    std::list<cpplib::TCRefPtr<AsyncRequest>> m_pending;
};

} // namespace cpprestlib
