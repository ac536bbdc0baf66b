/*
 * Signs the user in through the browser. start opens the loopback listener, builds the sign-in URL
 * and shows it; the redirect comes back through onBrowserRequest, exchangeCode trades the code for
 * tokens, and onTokenResponse stores them and finishes. The state and the verifier made in start
 * stay in the request, since the later steps depend on them.
 */
#include "rest/OneDriveLogin.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthPkce.h"

namespace cpprestlib {

namespace {

constexpr const wchar_t* kTokenPath = L"/common/oauth2/v2.0/token";

} // namespace

OneDrive::loginRequest::loginRequest(cpplib::TCRefPtr<OneDrive> client, cpplib::TCRefPtr<Completion> completion)
    : AsyncRequest(std::move(client), std::move(completion))
{
    // The sign-in is what brings the first token, so it cannot depend on having one.
    m_needsToken = false;
}

// The listener holds a plain pointer to this request, so it has to be closed before the object is
// gone.
OneDrive::loginRequest::~loginRequest() { m_client->m_loopbackServer.close(this); }

bool OneDrive::loginRequest::start()
{
    SignInListener& listener = m_client->m_loopbackServer;
    // Opened first, because the redirect URI in the query is the listener's.
    if (!listener.open(&loginRequest::onBrowserRequest, this))
        return false;
    cpplib::TCRefPtr<HTTPUrl> url;
    if (makeSignInState(m_platform, m_state) && makeCodeVerifier(m_platform, m_codeVerifier)) {
        std::wstring query = L"client_id=" + m_client->m_clientId.text();
        query += L"&response_type=code";
        query += L"&redirect_uri=" + listener.redirectUri();
        query += L"&response_mode=query";
        query += L"&scope=offline_access Files.ReadWrite User.Read";
        query += L"&prompt=select_account";
        query += L"&state=" + m_state;
        // PKCE, which the identity platform requires of a public client on a loopback redirect.
        query += L"&code_challenge=" + codeChallengeS256(m_codeVerifier.text());
        query += L"&code_challenge_method=S256";
        url = endpointUrl(m_client->m_endpoints.login, L"/common/oauth2/v2.0/authorize", query);
    }
    // The URL is still null when random bytes were lacking or the login base did not parse. An
    // empty opener is tested before it is called; each of these failures closes the listener
    // again.
    if (!url || !m_client->m_openBrowser || !m_client->m_openBrowser(url->toString())) {
        listener.close(this);
        return false;
    }
    return true;
}

bool OneDrive::loginRequest::onBrowserRequest(cpplib::TCRefPtr<HTTPServerAsync> server,
                                              cpplib::TCRefPtr<HTTPRequest> request,
                                              cpplib::TCRefPtr<Connection> connection, void* context)
{
    // `context` is the pointer given to open; the reference keeps the request alive until the
    // answer is done.
    const cpplib::TCRefPtr<loginRequest> self(static_cast<loginRequest*>(context));
    return answerBrowserRequest(*self, *server, request, connection);
}

void OneDrive::loginRequest::exchangeCode()
{
    FormBody body;
    // Encoding it again would turn "%2F" into "%252F", a different code.
    body.addEncoded(L"code", m_authCode.text()); // already encoded in the redirect
    body.add(L"client_id", m_client->m_clientId.text());
    body.add(L"scope", L"Files.ReadWrite User.Read");
    body.addEncoded(L"grant_type", L"authorization_code");
    // OAuth requires the same redirect URI as in the sign-in URL, so both are taken from the
    // listener.
    body.add(L"redirect_uri", m_client->m_loopbackServer.redirectUri());
    // The server hashes this and compares it with the challenge sent earlier.
    body.add(L"code_verifier", m_codeVerifier.text());
    if (!send<loginRequest>(makeFormRequest(endpointUrl(m_client->m_endpoints.login, kTokenPath), body),
                            &loginRequest::onTokenResponse))
        finish(false, 0, L"Error sending token exchange request");
}

void OneDrive::loginRequest::onTokenResponse(HTTPClient::Args args)
{
    // The exchange does not touch refreshTokenUpdated: the caller reads the tokens after a sign-in.
    const TokenExchangeResult result = readTokenExchangeReply(args, m_client->m_tokens, m_client->now());
    // Called after the tokens are stored, so the completion can already read them.
    finish(result.success, result.status, result.message.c_str());
}

} // namespace cpprestlib
