/*
 * Maps the public Drive calls onto request objects and supplies the Google-specific parts of the
 * shared OAuth flow. Each file operation wraps its arguments in a request that holds a reference
 * to this client and returns what startRequest answers; the outcome itself comes through the
 * completion. The overrides are hooks for shared code: startWithFreshToken asks addClientFields
 * for the refresh form's extra fields, and onTokenRefreshed gives the reply to takeRefreshReply.
 */
#include "rest/GoogleDrive.h"

#include "rest/GoogleDriveErrorText.h"
#include "rest/GoogleDriveFileRequests.h"
#include "rest/OAuthForm.h"

namespace cpprestlib {

// The base is constructed first and copies its texts out of endpoints, so endpoints may be moved
// into m_endpoints afterwards.
GoogleDrive::GoogleDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, const wchar_t* clientSecret,
                         Endpoints endpoints, BrowserOpener openBrowser)
    : CloudDriveClient(platform, clientId, std::move(openBrowser),
                       {endpoints.token, L"/token", endpoints.api, L"", L"/drive/v2/about", L"etag", &driveErrorText,
                        nullptr, L"alt=media"}),
      m_clientSecret(clientSecret ? clientSecret : L""), m_endpoints(std::move(endpoints))
{}

GoogleDrive::~GoogleDrive() = default;

bool GoogleDrive::getFileList(const wchar_t* parentId, const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new GoogleDriveListRequest(this, std::move(completion), parentId, mimeType));
}

bool GoogleDrive::createFolder(const wchar_t* title, const wchar_t* parentId,
                               const std::map<std::wstring, std::wstring>& properties,
                               cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new GoogleDriveFolderRequest(this, std::move(completion), title, parentId, properties));
}

bool GoogleDrive::uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* parentId, const wchar_t* mimeType,
                             const wchar_t* title, cpplib::TCRefPtr<Completion> completion)
{
    // CloudFileRequest::upload takes the name before the type, the reverse of this method's
    // parameters. Both are wide strings, so a swap would still compile.
    return startRequest(new CloudFileRequest(this, std::move(completion), googleDriveFileSteps,
                                             CloudFileRequest::upload(std::move(source), parentId, title, mimeType)));
}

bool GoogleDrive::updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* fileId, const wchar_t* etag,
                             const wchar_t* mimeType, cpplib::TCRefPtr<Completion> completion)
{
    // The etag becomes the order's If-Match tag; a null or empty one leaves the update unguarded.
    return startRequest(new CloudFileRequest(this, std::move(completion), googleDriveFileSteps,
                                             CloudFileRequest::update(std::move(source), fileId, etag, mimeType)));
}

bool GoogleDrive::deleteFile(const wchar_t* fileId, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(
        new CloudFileRequest(this, std::move(completion), googleDriveFileSteps, CloudFileRequest::remove(fileId)));
}

std::wstring GoogleDrive::driveScope() const
{
    // The scope is built on the API endpoint, so a client pointed at a local server asks for a
    // scope under that server's address. An endpoint that gives no URL yields an empty scope.
    const cpplib::TCRefPtr<HTTPUrl> url = endpointUrl(m_endpoints.api, L"/auth/drive.file");
    return url ? url->toString() : std::wstring();
}

void GoogleDrive::addClientFields(FormBody& body, TokenGrant) const
{
    // For a client without a secret the field is left out, not sent empty. The grant type makes no
    // difference here.
    if (!m_clientSecret.empty())
        body.add(L"client_secret", m_clientSecret.text());
}

cpplib::TCRefPtr<HTTPUrl> GoogleDrive::signInUrl(const std::wstring& redirectUri, const std::wstring& state,
                                                 const std::wstring& codeChallenge) const
{
    std::wstring query = L"client_id=" + m_clientId.text();
    query += L"&redirect_uri=" + redirectUri;
    query += L"&response_type=code";
    query += L"&scope=" + driveScope();
    // S256 tells the server that the challenge is derived from a SHA-256 hash of the verifier, so
    // codeChallenge must be that derived text and not the verifier itself.
    query += L"&code_challenge_method=S256";
    query += L"&code_challenge=" + codeChallenge;
    query += L"&state=" + state;
    return endpointUrl(m_endpoints.authorization, L"/o/oauth2/v2/auth", query);
}

std::optional<std::wstring> GoogleDrive::takeRefreshReply(const HTTPClient::Args& args)
{
    // Tokens are stored when the reply yields them. The result is std::nullopt in either case, so
    // onTokenRefreshed goes on to start().
    if (const cpplib::TCRefPtr<Value> tokens = refreshedTokens(args))
        m_tokens.storeFrom(*tokens, now(), false);
    return std::nullopt;
}

std::wstring GoogleDrive::fileRecordPath(const std::wstring& fileId) const
{
    // An empty id gives the path of the file collection itself.
    return driveFilePath(L"/drive/v2/files", fileId);
}

} // namespace cpprestlib
