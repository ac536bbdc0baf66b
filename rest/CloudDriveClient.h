#pragma once
#include "base/CRefCount.h"
#include "base/PlatformFactory.h"
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "base/http/HTTPUrl.h"
#include "rest/CloudCompletionArgs.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthTokens.h"
#include "rest/SecretText.h"
#include "rest/SignInListener.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>

namespace cpprestlib {

class CloudDriveRequest;
class CloudDriveLogin;

// Where a service's token and API requests go, and what its API names differently.
struct CloudDriveApi {
    std::wstring tokenBase;
    const wchar_t* tokenPath;
    std::wstring apiBase;
    const wchar_t* apiPrefix;    // before every API path
    const wchar_t* userInfoPath; // the signed-in account's record
    const wchar_t* versionKey;   // a file record's version tag: Drive's "etag", OneDrive's "cTag"
    std::wstring (*errorText)(const Value& reply);
    // Where a file's content is downloaded from: the member of its record that holds a
    // pre-authorised URL (asked without the access token), or, without one, the record's own path
    // with this query.
    const wchar_t* contentUrlKey;
    const wchar_t* contentQuery;
};

// Which token request a client's fields go into.
enum class TokenGrant { AuthorizationCode, RefreshToken };

// What the OAuth 2.0 clients of the cloud drives share: the tokens, the HTTP client, the sign-in
// listener and the requests running. Each operation is a request object started by a call that
// answers at once; true means its completion block will be called exactly once, on this thread's
// event loop, false that nothing started. The client, its HTTP client and its sign-in listener
// belong to the thread that made them.
class CloudDriveClient : public cpplib::CRefCount {
public:
    using Completion = CloudCompletion;
    using CompletionArgs = CloudCompletionArgs;
    using GetUserInfoCompletionArgs = CloudUserInfoCompletionArgs;
    using GetFileListCompletionArgs = CloudFileListCompletionArgs;
    using UploadFileCompletionArgs = CloudUploadCompletionArgs;
    using UpdateFileCompletionArgs = CloudUpdateCompletionArgs;
    using DownloadFileCompletionArgs = CloudDownloadCompletionArgs;

    // Copies out each value whose pointer is not null.
    void getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime,
                   uint32_t* expiresIn) const;
    // Sets each text that is not null and each number that is not 0; always true. An empty access
    // token with times 1 makes the next request refresh first.
    bool setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime, uint32_t expiresIn);

    // Signs the user in through the browser and the loopback listener.
    bool login(cpplib::TCRefPtr<Completion> completion);

    // The operations both services' APIs answer alike; texts may be null (empty).
    bool getUserInfo(cpplib::TCRefPtr<Completion> completion);
    // The file's record guarded by "If-None-Match" with the known tag (304: not modified), then its
    // content.
    bool downloadFile(const wchar_t* fileId, const wchar_t* knownTag, cpplib::TCRefPtr<cpplib::File> destination,
                      cpplib::TCRefPtr<Completion> completion);

    // Starts the request (after a token refresh when it needs one); a started request is kept
    // until it finishes.
    bool startRequest(cpplib::TCRefPtr<CloudDriveRequest> request);
    // "Authorization: Bearer <access token>", replacing any earlier value.
    void addAuthorization(HTTPRequest& request) const;

    // Tests put a client in place of the platform's that fails where they need it to.
    void setHTTPClientForTesting(cpplib::TCRefPtr<HTTPClient> client) { m_httpClient = std::move(client); }

protected:
    // The platform gives the time and random bytes; the opener shows the sign-in page.
    CloudDriveClient(cpplib::PlatformFactory* platform, const wchar_t* clientId, BrowserOpener openBrowser,
                     CloudDriveApi api);
    ~CloudDriveClient() override;

    uint32_t now() const;

    // The service's token endpoint, and the URL of a path of its API; empty when the base does not
    // parse.
    cpplib::TCRefPtr<HTTPUrl> tokenUrl() const;
    cpplib::TCRefPtr<HTTPUrl> apiUrl(const std::wstring& path, const std::wstring& query) const;
    // The fields a token request carries after "client_id": the client's secret or its scope.
    virtual void addClientFields(FormBody& body, TokenGrant grant) const = 0;
    // The service's sign-in page for this sign-in; empty when it cannot be made.
    virtual cpplib::TCRefPtr<HTTPUrl> signInUrl(const std::wstring& redirectUri, const std::wstring& state,
                                                const std::wstring& codeChallenge) const = 0;
    // Takes the reply to a token refresh. A refused refresh is not reported by itself: the request
    // runs with the token it has and its own reply tells. A text ends the request with it.
    virtual std::optional<std::wstring> takeRefreshReply(const HTTPClient::Args& args) = 0;

    // The path of a file's record.
    virtual std::wstring fileRecordPath(const std::wstring& fileId) const = 0;

    // The tokens of a refresh reply that is a record without "error"; empty otherwise.
    static cpplib::TCRefPtr<Value> refreshedTokens(const HTTPClient::Args& args);

    cpplib::PlatformFactory* m_platform;
    const CloudDriveApi m_api;
    SecretText m_clientId;
    OAuthTokens m_tokens;
    BrowserOpener m_openBrowser;
    cpplib::TCRefPtr<HTTPClient> m_httpClient;
    SignInListener m_loopbackServer;

private:
    friend class CloudDriveRequest;
    friend class CloudDriveLogin;
    friend class CloudDriveUserInfoRequest;
    friend class CloudDriveDownloadRequest;

    std::list<cpplib::TCRefPtr<CloudDriveRequest>> m_pending;
};

} // namespace cpprestlib
