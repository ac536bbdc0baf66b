#pragma once
#include "rest/GoogleDriveRequest.h"
#include "rest/HTTPServerAsync.h"
#include "rest/SecretText.h"

namespace cpprestlib {

// The browser sign-in: the authorization-code flow with an S256 code challenge, the redirect
// received on the client's loopback listener, then the code exchanged for tokens.
class GoogleDrive::loginRequest : public GoogleDrive::AsyncRequest {
public:
    loginRequest(cpplib::TCRefPtr<GoogleDrive> client, cpplib::TCRefPtr<Completion> completion);
    // Takes its handler off the listener and stops it, so each sign-in gets a fresh port.
    ~loginRequest() override;

    // Starts the listener and opens the consent page; false when either fails.
    bool start() override;
    // The listener's handler; true when the request was answered here.
    static bool onBrowserRequest(cpplib::TCRefPtr<HTTPServerAsync> server, cpplib::TCRefPtr<HTTPRequest> request,
                                 cpplib::TCRefPtr<Connection> connection, void* context);
    void exchangeCode();
    void onTokenResponse(HTTPClient::Args args);

private:
    static void afterSuccessPage(void* context);
    static void afterFailurePage(void* context);

    SecretText m_codeVerifier;
    std::wstring m_state;
    SecretText m_authCode;
    std::wstring m_errorText;
};

} // namespace cpprestlib
