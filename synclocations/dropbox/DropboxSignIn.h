#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "base/http/HTTPClient.h"
#include "rest/HTTPServerAsync.h"
#include "rest/SecretText.h"
#include "rest/SignInListener.h"
#include "synclocations/dropbox/DropboxAccountAccess.h"
#include "synclocations/dropbox/DropboxEndpoints.h"
#include "synclocations/dropbox/DropboxResultMapping.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <functional>

// How a sign-in ended: the account id of the stored credentials, or the refusal (the user's
// "access_denied" is the cancel).
struct DropboxSignInResult {
    bool success = false;
    QString accountId;
    // The description is Dropbox's "error_description" (none: the result code's message).
    DropboxOAuthFailure failure;
    // What the log says of a failure: the OAuth "error" and its description.
    QString errorText;
};

// One browser sign-in with PKCE: the consent page opened with an S256 challenge and a redirect to
// a fresh loopback listener, the redirect's code exchanged with the verifier for an access and a
// refresh token, which go to the access's credential store under the answer's "account_id". It
// belongs to the thread that started it.
class DropboxSignIn : public cpplib::CRefCount {
public:
    using Completion = std::function<void(const DropboxSignInResult&)>;
    // Where the listener hands a redirect (the transfer client's handleOpenUrl); true when the
    // redirect was taken by a sign-in.
    using RedirectHandler = std::function<bool(const QUrl&)>;

    DropboxSignIn(QString appKey, DropboxEndpoints endpoints, cpplib::TCRefPtr<cpprestlib::HTTPClient> http,
                  DropboxAccountAccess access, RedirectHandler onRedirect);
    ~DropboxSignIn() override;

    // Opens the listener and the consent page in the access's browser; false when either fails,
    // with the reason, for the user, in `whyNot`.
    bool start(QString* whyNot);
    // Takes a redirect to this sign-in's listener: the code, a refusal, or a state that is not
    // this sign-in's; the end goes to the completion.
    bool takeRedirect(const QUrl& url, Completion completion);
    // Stops listening; a redirect taken already still completes.
    void close();

private:
    static bool onBrowserRequest(cpplib::TCRefPtr<cpprestlib::HTTPServerAsync> server,
                                 cpplib::TCRefPtr<cpprestlib::HTTPRequest> request,
                                 cpplib::TCRefPtr<cpprestlib::Connection> connection, void* context);
    static void afterPage(void* context);
    bool isOwnState(const QUrlQuery& query) const;
    void proceed();
    void exchangeCode();
    void onTokenReply(cpprestlib::HTTPClient::Args args);
    void finish(DropboxSignInResult result);
    // A failure of our own, described by the text.
    void fail(int errorIndex, const QString& text);

    QString m_appKey;
    DropboxEndpoints m_endpoints;
    cpplib::TCRefPtr<cpprestlib::HTTPClient> m_http;
    DropboxAccountAccess m_access;
    RedirectHandler m_onRedirect;
    cpprestlib::SignInListener m_listener;
    std::wstring m_state;
    cpprestlib::SecretText m_verifier;
    std::wstring m_redirectUri;
    cpprestlib::SecretText m_code;
    std::optional<DropboxSignInResult> m_refusal; // a redirect without a usable code
    Completion m_completion;
    cpplib::TCRefPtr<cpprestlib::HTTPTransaction> m_transaction;
    cpplib::TCRefPtr<DropboxSignIn> m_keepAlive; // from a taken redirect to the end
};
