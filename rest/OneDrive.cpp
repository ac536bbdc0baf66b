/*
 * Connects the shared cloud client to Microsoft's sign-in and Graph endpoints. The constructor
 * hands the base its paths, tag name and error reader; each file operation wraps its arguments in
 * a request object and passes it to startRequest, whose result it returns. The overrides supply
 * what differs for this service: form fields, sign-in URL, refresh handling and item path.
 * m_refreshTokenUpdated is raised by a token refresh and lowered when the caller reads or sets the
 * tokens.
 */
#include "rest/OneDrive.h"

#include "rest/OneDriveErrorText.h"
#include "rest/OneDriveFileRequests.h"
#include "rest/OneDriveRequest.h"

namespace cpprestlib {

// The base is initialised before the members, so it reads `endpoints` before m_endpoints moves
// from it.
OneDrive::OneDrive(cpplib::PlatformFactory* platform, const wchar_t* clientId, Endpoints endpoints,
                   BrowserOpener openBrowser)
    : CloudDriveClient(platform, clientId, std::move(openBrowser),
                       {endpoints.login, L"/common/oauth2/v2.0/token", endpoints.graph, L"/v1.0", L"/me", L"cTag",
                        &graphErrorText, L"@microsoft.graph.downloadUrl", nullptr}),
      m_endpoints(std::move(endpoints))
{}

OneDrive::~OneDrive() = default;

// Check refreshTokenUpdated before this call: the flag is cleared even when the caller passes no
// pointer for the refresh token.
void OneDrive::getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime,
                         uint32_t* expiresIn)
{
    CloudDriveClient::getTokens(accessToken, refreshToken, tokenTime, expiresIn);
    m_refreshTokenUpdated = false;
}

bool OneDrive::setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime,
                         uint32_t expiresIn)
{
    // These tokens come from the caller, so there is nothing new for it to store.
    m_refreshTokenUpdated = false;
    return CloudDriveClient::setTokens(accessToken, refreshToken, tokenTime, expiresIn);
}

bool OneDrive::getFileList(const wchar_t* folder, const std::list<std::wstring>& fields,
                           cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new OneDriveListRequest(this, std::move(completion), folder, fields));
}

bool OneDrive::uploadFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* folder, const wchar_t* name,
                          cpplib::TCRefPtr<Completion> completion)
{
    // Upload, update and removal share one request class and one table of steps; only the
    // operation passed last differs.
    return startRequest(new CloudFileRequest(this, std::move(completion), oneDriveFileSteps,
                                             CloudFileRequest::upload(std::move(source), folder, name)));
}

bool OneDrive::updateFile(cpplib::TCRefPtr<cpplib::File> source, const wchar_t* itemId, const wchar_t* ifMatchTag,
                          cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new CloudFileRequest(this, std::move(completion), oneDriveFileSteps,
                                             CloudFileRequest::update(std::move(source), itemId, ifMatchTag)));
}

bool OneDrive::deleteFile(const wchar_t* itemId, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(
        new CloudFileRequest(this, std::move(completion), oneDriveFileSteps, CloudFileRequest::remove(itemId)));
}

// Adds the scope alone, as a public client has no secret to send. The value is encoded on the way:
// "Files.ReadWrite%20User.Read".
void OneDrive::addClientFields(FormBody& body, TokenGrant grant) const
{
    body.add(L"scope", grant == TokenGrant::RefreshToken ? L"offline_access Files.ReadWrite User.Read"
                                                         : L"Files.ReadWrite User.Read");
}

// Builds the same query as loginRequest::start, so a change to the scope or the PKCE fields
// belongs in both. offline_access asks for a refresh token, and response_mode=query puts the code
// in the redirect's query. The state and the challenge need no escaping, as their alphabets are
// URL-safe. Null when the login base does not parse.
cpplib::TCRefPtr<HTTPUrl> OneDrive::signInUrl(const std::wstring& redirectUri, const std::wstring& state,
                                              const std::wstring& codeChallenge) const
{
    std::wstring query = L"client_id=" + m_clientId.text();
    query += L"&response_type=code";
    query += L"&redirect_uri=" + redirectUri;
    query += L"&response_mode=query";
    query += L"&scope=offline_access Files.ReadWrite User.Read";
    query += L"&prompt=select_account";
    query += L"&state=" + state;
    // PKCE, which the identity platform requires of a public client on a loopback redirect.
    query += L"&code_challenge=" + codeChallenge;
    query += L"&code_challenge_method=S256";
    return endpointUrl(m_endpoints.login, L"/common/oauth2/v2.0/authorize", query);
}

// Returns a text only when the transport failed, with status 0; that text may be empty, so test
// the optional and not the string. Other replies give nullopt, whether or not they held tokens. A
// reply without "refresh_token" keeps the old one but still raises the flag.
std::optional<std::wstring> OneDrive::takeRefreshReply(const HTTPClient::Args& args)
{
    if (args && args->getResponse() && args->getResponse()->getStatusCode() == 0)
        return args->getResponse()->getStatusText(); // the transport failed
    if (const cpplib::TCRefPtr<Value> tokens = refreshedTokens(args)) {
        m_tokens.storeFrom(*tokens, now(), true);
        m_refreshTokenUpdated = true;
    }
    return std::nullopt;
}

std::wstring OneDrive::fileRecordPath(const std::wstring& fileId) const { return L"/me/drive/items/" + fileId; }

} // namespace cpprestlib
