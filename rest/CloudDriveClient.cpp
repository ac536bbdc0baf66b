/*
 * Turns each operation into a request object, which startRequest starts and then keeps in the
 * pending list, so the call returns while the exchange is still running. The requests come back
 * here for what they share: the tokens, the clock, the bearer header and the addresses of the
 * token and API endpoints.
 */
#include "rest/CloudDriveClient.h"

#include "rest/CloudDriveFileRequests.h"
#include "rest/CloudDriveLogin.h"
#include "rest/CloudDriveRequest.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"

namespace cpprestlib {

// The platform is kept as a plain pointer, so it must outlive the client.
CloudDriveClient::CloudDriveClient(cpplib::PlatformFactory* platform, const wchar_t* clientId,
                                   BrowserOpener openBrowser, CloudDriveApi api)
    : m_platform(platform), m_api(std::move(api)), m_clientId(clientId ? clientId : L""),
      m_openBrowser(std::move(openBrowser)), m_httpClient(createHTTPClient())
{}

CloudDriveClient::~CloudDriveClient() = default;

void CloudDriveClient::getTokens(std::wstring* accessToken, std::wstring* refreshToken, uint32_t* tokenTime,
                                 uint32_t* expiresIn) const
{
    m_tokens.copyOut(accessToken, refreshToken, tokenTime, expiresIn);
}

bool CloudDriveClient::setTokens(const wchar_t* accessToken, const wchar_t* refreshToken, uint32_t tokenTime,
                                 uint32_t expiresIn)
{
    m_tokens.set(accessToken, refreshToken, tokenTime, expiresIn);
    return true;
}

bool CloudDriveClient::login(cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new CloudDriveLogin(this, std::move(completion)));
}

bool CloudDriveClient::getUserInfo(cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(new CloudDriveUserInfoRequest(this, std::move(completion)));
}

bool CloudDriveClient::downloadFile(const wchar_t* fileId, const wchar_t* knownTag,
                                    cpplib::TCRefPtr<cpplib::File> destination, cpplib::TCRefPtr<Completion> completion)
{
    return startRequest(
        new CloudDriveDownloadRequest(this, std::move(completion), fileId, knownTag, std::move(destination)));
}

bool CloudDriveClient::startRequest(cpplib::TCRefPtr<CloudDriveRequest> request)
{
    // A request that does not start never enters the list; when the caller kept no reference of
    // its own, it is destroyed on return.
    if (!request || !request->startWithFreshToken())
        return false;
    m_pending.push_front(std::move(request));
    return true;
}

void CloudDriveClient::addAuthorization(HTTPRequest& request) const
{
    request.setHeader(L"Authorization", (L"Bearer " + m_tokens.accessToken.text()).c_str());
}

cpplib::TCRefPtr<HTTPUrl> CloudDriveClient::tokenUrl() const { return endpointUrl(m_api.tokenBase, m_api.tokenPath); }

cpplib::TCRefPtr<HTTPUrl> CloudDriveClient::apiUrl(const std::wstring& path, const std::wstring& query) const
{
    // The prefix is joined to the path with no separator added: "/v1" and "/files" give
    // "/v1/files", so one of the two has to bring the slash.
    return endpointUrl(m_api.apiBase, m_api.apiPrefix + path, query);
}

uint32_t CloudDriveClient::now() const { return platformSeconds(m_platform); }

cpplib::TCRefPtr<Value> CloudDriveClient::refreshedTokens(const HTTPClient::Args& args)
{
    const cpplib::TCRefPtr<Value> json = replyToJSON(args);
    // The type is tested first, so getMember is asked of a record only. An "error" member that is
    // present but null counts as no error.
    if (json->getType() == ValueType::Record && json->getMember(L"error")->isNull())
        return json;
    return nullptr;
}

} // namespace cpprestlib
