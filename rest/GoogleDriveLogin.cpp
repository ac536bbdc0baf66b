/*
 * Signs the user in through the browser and trades the resulting code for tokens. Control leaves
 * after `start` and comes back through `onBrowserRequest` when the browser reaches the listener,
 * then through `onTokenResponse` when the token endpoint replies. The code verifier and the
 * redirect URI tie the two halves together: `start` uses both for the consent URL and
 * `exchangeCode` sends both again, so neither may change in between.
 */
#include "rest/GoogleDriveLogin.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthPkce.h"

namespace cpprestlib {

GoogleDrive::loginRequest::loginRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion)
    : AsyncRequest(std::move(client), std::move(completion))
{
    // This request is what obtains the tokens, so it cannot depend on having one.
    m_needsToken = false;
}

GoogleDrive::loginRequest::~loginRequest() { m_client->m_loopbackServer.close(this); }

bool GoogleDrive::loginRequest::start()
{
    SignInListener& listener = m_client->m_loopbackServer;
    if (!listener.open(&loginRequest::onBrowserRequest, this))
        return false;
    // Read only once the listener is open, because the port differs from one sign-in to the next.
    const std::wstring redirectUri = listener.redirectUri();
    const std::wstring scope = m_client->driveScope();
    cpplib::TCRefPtr<HTTPUrl> url;
    // When either random value cannot be made, `url` stays empty and the check below ends the
    // sign-in.
    if (makeCodeVerifier(m_platform, m_codeVerifier) && makeSignInState(m_platform, m_state)) {
        std::wstring query = L"client_id=" + m_client->m_clientId.text();
        query += L"&redirect_uri=" + redirectUri;
        query += L"&response_type=code";
        query += L"&scope=" + scope;
        query += L"&code_challenge_method=S256";
        // The browser sees only the hash; the verifier itself goes out in `exchangeCode`.
        query += L"&code_challenge=" + codeChallengeS256(m_codeVerifier.text());
        query += L"&state=" + m_state;
        url = endpointUrl(m_client->m_endpoints.authorization, L"/o/oauth2/v2/auth", query);
    }
    // The listener is already open here, so each failure must close it before answering false.
    if (!url || !m_client->m_openBrowser || !m_client->m_openBrowser(url->toString())) {
        listener.close(this);
        return false;
    }
    return true;
}

bool GoogleDrive::loginRequest::onBrowserRequest(cpplib::TCRefPtr<HTTPServerAsync> server,
                                                 cpplib::TCRefPtr<HTTPRequest> request,
                                                 cpplib::TCRefPtr<Connection> connection, void* context)
{
    // A counted reference keeps this request alive until the browser has been answered.
    const cpplib::TCRefPtr<loginRequest> self(static_cast<loginRequest*>(context));
    return answerBrowserRequest(*self, *server, request, connection);
}

void GoogleDrive::loginRequest::exchangeCode()
{
    FormBody body;
    body.addEncoded(L"code", m_authCode.text()); // already encoded in the redirect
    body.add(L"client_id", m_client->m_clientId.text());
    if (!m_client->m_clientSecret.empty())
        body.add(L"client_secret", m_client->m_clientSecret.text());
    body.addEncoded(L"grant_type", L"authorization_code");
    // OAuth wants the same redirect URI here as in the consent URL.
    body.add(L"redirect_uri", m_client->m_loopbackServer.redirectUri());
    body.add(L"code_verifier", m_codeVerifier.text());
    if (!send<loginRequest>(makeFormRequest(endpointUrl(m_client->m_endpoints.token, L"/token"), body),
                            &loginRequest::onTokenResponse))
        finish(false, 0, L"Error sending token exchange request");
}

void GoogleDrive::loginRequest::onTokenResponse(HTTPClient::Args args)
{
    const TokenExchangeResult result = readTokenExchangeReply(args, m_client->m_tokens, m_client->now());
    finish(result.success, result.status, result.message.c_str());
}

} // namespace cpprestlib
