/*
 * Signs the user in through the browser and a local listener. start opens the listener, makes the
 * state and the code verifier and shows the sign-in page; the redirect arrives in
 * onBrowserRequest, exchangeCode sends the code it brought, and onTokenResponse puts the tokens
 * into the client and finishes.
 */
#include "rest/CloudDriveLogin.h"

#include "rest/OAuthForm.h"
#include "rest/OAuthPkce.h"

namespace cpprestlib {

CloudDriveLogin::CloudDriveLogin(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion)
    : CloudDriveRequest(std::move(client), std::move(completion))
{
    // Signing in is what obtains the tokens, so there is none to refresh first.
    m_needsToken = false;
}

CloudDriveLogin::~CloudDriveLogin() { m_drive->m_loopbackServer.close(this); }

bool CloudDriveLogin::start()
{
    SignInListener& listener = m_drive->m_loopbackServer;
    // The listener opens first because its redirect URI goes into the sign-in address.
    if (!listener.open(&CloudDriveLogin::onBrowserRequest, this))
        return false;
    cpplib::TCRefPtr<HTTPUrl> url;
    if (makeSignInState(m_platform, m_state) && makeCodeVerifier(m_platform, m_codeVerifier))
        url = m_drive->signInUrl(listener.redirectUri(), m_state, codeChallengeS256(m_codeVerifier.text()));
    // The url is still empty when the state or the verifier could not be made, so the browser is
    // not opened without them.
    if (!url || !m_drive->m_openBrowser || !m_drive->m_openBrowser(url->toString())) {
        listener.close(this);
        return false;
    }
    return true;
}

bool CloudDriveLogin::onBrowserRequest(cpplib::TCRefPtr<HTTPServerAsync> server, cpplib::TCRefPtr<HTTPRequest> request,
                                       cpplib::TCRefPtr<Connection> connection, void* context)
{
    // This reference keeps the object alive until the answer is done, even if the client drops the
    // request meanwhile.
    const cpplib::TCRefPtr<CloudDriveLogin> self(static_cast<CloudDriveLogin*>(context));
    return answerBrowserRequest(*self, *server, request, connection);
}

void CloudDriveLogin::exchangeCode()
{
    FormBody body;
    body.addEncoded(L"code", m_authCode.text()); // already encoded in the redirect
    body.add(L"client_id", m_drive->m_clientId.text());
    m_drive->addClientFields(body, TokenGrant::AuthorizationCode);
    body.addEncoded(L"grant_type", L"authorization_code");
    // OAuth requires the same redirect URI here as the sign-in page was given.
    body.add(L"redirect_uri", m_drive->m_loopbackServer.redirectUri());
    // The verifier itself is sent only now; the sign-in address carried just its S256 challenge.
    body.add(L"code_verifier", m_codeVerifier.text());
    if (!send<CloudDriveLogin>(makeFormRequest(m_drive->tokenUrl(), body), &CloudDriveLogin::onTokenResponse))
        finish(false, 0, L"Error sending token exchange request");
}

void CloudDriveLogin::onTokenResponse(HTTPClient::Args args)
{
    // Not counted as a refresh: the caller reads the tokens after a sign-in.
    const TokenExchangeResult result = readTokenExchangeReply(args, m_drive->m_tokens, m_drive->now());
    finish(result.success, result.status, result.message.c_str());
}

} // namespace cpprestlib
