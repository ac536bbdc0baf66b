#pragma once
#include "rest/CloudDriveRequest.h"
#include "rest/HTTPServerAsync.h"
#include "rest/SecretText.h"

namespace cpprestlib {

// The browser sign-in: the authorization-code flow with an S256 code challenge, the redirect
// received on the client's loopback listener, then the code exchanged for tokens.
class CloudDriveLogin : public CloudDriveRequest, private SignInSteps {
public:
    CloudDriveLogin(cpplib::TCRefPtr<CloudDriveClient> client, cpplib::TCRefPtr<Completion> completion);
    // Takes its handler off the listener and stops it, so each sign-in gets a fresh port.
    ~CloudDriveLogin() override;

    // Starts the listener and opens the sign-in page; false when either fails.
    bool start() override;
    // The listener's handler; true when the request was answered here.
    static bool onBrowserRequest(cpplib::TCRefPtr<HTTPServerAsync> server, cpplib::TCRefPtr<HTTPRequest> request,
                                 cpplib::TCRefPtr<Connection> connection, void* context);
    void exchangeCode() override;
    void onTokenResponse(HTTPClient::Args args);

private:
    const std::wstring& signInState() const override { return m_state; }
    void keepAuthorizationCode(std::wstring code) override { m_authCode = std::move(code); }
    void keepErrorText(std::wstring text) override { m_errorText = std::move(text); }
    void failSignIn() override { finish(false, 0, m_errorText.c_str()); }

    std::wstring m_state;
    SecretText m_codeVerifier;
    SecretText m_authCode;
    std::wstring m_errorText;
};

} // namespace cpprestlib
