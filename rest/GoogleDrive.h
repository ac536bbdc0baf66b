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
#include <map>
#include <string>

namespace cpprestlib {

// Where the Google Drive client's requests go: Google's public endpoints, or local servers in
// tests.
struct GoogleDriveEndpoints {
    std::wstring authorization = L"https://accounts.google.com";
    std::wstring token = L"https://oauth2.googleapis.com";
    std::wstring api = L"https://www.googleapis.com";
};

// The client of Google's OAuth 2.0 service and the Google Drive API version 2. Each operation is
// a request object started by a call that answers at once; true means its completion block will
// be called exactly once, on this thread's event loop, false that nothing started. The client,
// its HTTP client and its sign-in listener belong to the thread that made them.
class GoogleDrive : public cpplib::CRefCount {
public:
    using Endpoints = GoogleDriveEndpoints;

    class CompletionArgs;
    class GetUserInfoCompletionArgs;
    class GetFileListCompletionArgs;
    class CreateFolderCompletionArgs;
    class UploadFileCompletionArgs;
    class UpdateFileCompletionArgs;
    class DownloadFileCompletionArgs;
    class AsyncRequest;
    class loginRequest;
    class getUserInfoRequest;
    class getFileListRequest;
    class createFolderRequest;
    class uploadFileRequest;
    class updateFileRequest;
    class downloadFileRequest;
    class deleteFileRequest;
    using Completion = CompletionBlock<cpplib::TCRefPtr<CompletionArgs>>;

    // The platform gives the time and random bytes; the opener shows the consent page.
    GoogleDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, const wchar_t* clientSecret,
                Endpoints endpoints = Endpoints(), BrowserOpener openBrowser = BrowserOpener());
    ~GoogleDrive() override;

    // Copies out each value whose pointer is not null.
    void getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime,
                   uint32_t* expiresIn) const;
    // Sets each text that is not null and each number that is not 0; always true. An empty access
    // token with times 1 makes the next request refresh first.
    bool setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime, uint32_t expiresIn);

    // Signs the user in through the browser and the loopback listener.
    bool login(cpplib::TCRefPtr<Completion> completion);
    // The Drive file operations; texts may be null (empty).
    bool getUserInfo(cpplib::TCRefPtr<Completion> completion);
    bool getFileList(const wchar_t* parentId, const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion);
    bool createFolder(const wchar_t* title, const wchar_t* parentId,
                      const std::map<std::wstring, std::wstring>& properties, cpplib::TCRefPtr<Completion> completion);
    bool uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* parentId, const wchar_t* mimeType,
                    const wchar_t* title, cpplib::TCRefPtr<Completion> completion);
    bool updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* etag,
                    const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion);
    bool downloadFile(const wchar_t* fileId, const wchar_t* etag, cpplib::TCRefPtr<cpplib::File> destination,
                      cpplib::TCRefPtr<Completion> completion);
    bool deleteFile(const wchar_t* fileId, cpplib::TCRefPtr<Completion> completion);

    // Starts the request (after a token refresh when it needs one); a started request is kept
    // until it finishes.
    bool startRequest(cpplib::TCRefPtr<AsyncRequest> request);
    // "Authorization: Bearer <access token>", replacing any earlier value.
    void addAuthorization(HTTPRequest& request) const;

    // Tests put a client in place of the platform's that fails where they need it to.
    void setHTTPClientForTesting(cpplib::TCRefPtr<HTTPClient> client) { m_httpClient = std::move(client); }

    // The per-file Drive scope: the API host + "/auth/drive.file".
    std::wstring driveScope() const;

private:
    uint32_t now() const;

    cpplib::PlatformFactory* m_platform;
    SecretText m_clientId;
    SecretText m_clientSecret;
    OAuthTokens m_tokens;
    Endpoints m_endpoints;
    BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<HTTPClient> m_httpClient;
    SignInListener m_loopbackServer;
    std::list<cpplib::TCRefPtr<AsyncRequest>> m_pending;
};

} // namespace cpprestlib
