/*
 * Runs the steps of a browser sign-in to Dropbox as a chain of callbacks. start() opens the
 * listener and the consent page; the browser's redirect reaches onBrowserRequest, whose handler
 * passes it to takeRedirect, which records either a code or a refusal. The answer page is sent
 * next, and only then does proceed() close the listener and finish with the refusal or exchange
 * the code. Once a redirect is taken, m_keepAlive holds the object until finish(), where both good
 * and bad ends meet and the completion is called once.
 */
#include "synclocations/dropbox/DropboxSignIn.h"

#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthPkce.h"
#include "synclocations/dropbox/DropboxAnswers.h"
#include "synclocations/dropbox/DropboxExchange.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>
#include <QUrlQuery>

using cpplib::TCRefPtr;
using namespace cpprestlib;

namespace {

// Error indexes for failures found here; those Dropbox names itself get theirs from
// dropboxOAuthErrorIndex.
constexpr int kOtherError = 7;
constexpr int kStateMismatch = 6;

// Percent escapes are decoded, so the state can be compared with the text we made. A missing item
// reads as empty, which takeRedirect counts as "no error".
QString queryItem(const QUrlQuery& query, const char* name)
{
    return query.queryItemValue(QLatin1String(name), QUrl::FullyDecoded);
}

// With "access_denied" and the description "User refused", the first flag marks a cancel and the
// log text becomes "access_denied: User refused"; without a description it is the bare error.
DropboxSignInResult oauthFailure(const QString& error, const QString& description)
{
    return {false,
            QString(),
            {error == QStringLiteral("access_denied"), dropboxOAuthErrorIndex(error), description},
            description.isEmpty() ? error : error + QStringLiteral(": ") + description};
}

} // namespace

DropboxSignIn::DropboxSignIn(QString appKey, DropboxEndpoints endpoints, TCRefPtr<HTTPClient> http,
                             DropboxAccountAccess access, RedirectHandler onRedirect)
    : m_appKey(std::move(appKey)), m_endpoints(std::move(endpoints)), m_http(std::move(http)),
      m_access(std::move(access)), m_onRedirect(std::move(onRedirect))
{}

DropboxSignIn::~DropboxSignIn() { m_listener.close(this); }

// The checks that need no cleanup come first; once the listener is open, a later failure must
// close it again.
bool DropboxSignIn::start(QString* whyNot)
{
    const auto fail = [whyNot](const char* reason) {
        if (whyNot)
            *whyNot = QCoreApplication::translate("DropboxSignIn", reason);
        return false;
    };
    if (m_appKey.isEmpty())
        return fail("This build of Kestrin cannot sign in to Dropbox: it was configured without a Dropbox app key "
                    "(KESTRIN_DROPBOX_APP_KEY).");
    if (!m_access.openBrowser)
        return fail("Kestrin has no web browser to open Dropbox's sign-in page in.");
    cpplib::PlatformFactory* platform = GetPlatform();
    // Both values must exist before the query is built: the state ties the redirect to this
    // sign-in, and the verifier stays here until the token request.
    if (!makeSignInState(platform, m_state) || !makeCodeVerifier(platform, m_verifier))
        return fail("The sign-in could not be started: the system gave no random numbers.");
    if (!m_listener.open(&DropboxSignIn::onBrowserRequest, this))
        return fail("The sign-in could not be started: Kestrin could not listen on this computer's loopback "
                    "address for Dropbox's answer.");
    // Known only once the listener is open. The token request repeats this same text, because
    // OAuth requires the two to match.
    m_redirectUri = m_listener.redirectUri();
    std::wstring query = L"client_id=" + wideCString(m_appKey);
    query += L"&response_type=code";
    // Only the hash of the verifier goes through the browser, so a code seen there cannot be
    // exchanged without the verifier.
    query += L"&code_challenge=" + codeChallengeS256(m_verifier.text());
    query += L"&code_challenge_method=S256";
    // Asks for a refresh token as well; onTokenReply refuses an answer that lacks one.
    query += L"&token_access_type=offline";
    query += L"&state=" + m_state;
    query += L"&redirect_uri=" + m_redirectUri;
    const TCRefPtr<HTTPUrl> url = endpointUrl(wideCString(m_endpoints.web), L"/oauth2/authorize", query);
    if (url && m_access.openBrowser(url->toString()))
        return true;
    m_listener.close(this);
    return fail("The web browser could not be opened at Dropbox's sign-in page.");
}

void DropboxSignIn::close() { m_listener.close(this); }

bool DropboxSignIn::onBrowserRequest(TCRefPtr<HTTPServerAsync> server, TCRefPtr<HTTPRequest> request,
                                     TCRefPtr<Connection> connection, void* context)
{
    // Holds a reference for the length of this call, since the handler and proceed() can lead to
    // the end of the sign-in.
    const TCRefPtr<DropboxSignIn> self(static_cast<DropboxSignIn*>(context));
    const TCRefPtr<HTTPUrl> requestUrl = request ? request->getUrl() : nullptr;
    if (!connection || !requestUrl)
        return false; // a failed accept or read: the sign-in keeps waiting for the browser
    const QUrl url(wideToQString(requestUrl->toString().c_str()));
    if (url.path() == QStringLiteral("/index.html")) {
        sendSignInPage(*server, connection, request, SignInPage::Home, nullptr, nullptr);
        return true;
    }
    // Only the first redirect with this sign-in's state goes on; anything else any local process
    // sends gets the listener's error page and the sign-in keeps waiting.
    const QUrlQuery query(url);
    // A refusal comes back with "error" in place of "code", so either one makes the request a
    // redirect.
    const bool isRedirect = query.hasQueryItem(QStringLiteral("code")) || query.hasQueryItem(QStringLiteral("error"));
    // The handler comes last because it has an effect: through takeRedirect it sets m_completion,
    // which turns away any further redirect.
    if (url.path() != QStringLiteral("/") || !isRedirect || !self->isOwnState(query) || self->m_completion ||
        !self->m_onRedirect || !self->m_onRedirect(url))
        return false;
    // takeRedirect has run inside the handler by now, so m_refusal already tells which page fits.
    const SignInPage page = self->m_refusal ? SignInPage::Failure : SignInPage::Success;
    if (!sendSignInPage(*server, connection, request, page, &DropboxSignIn::afterPage, self.get()))
        self->proceed(); // the browser went away; the sign-in still ends
    return true;
}

// An empty state matches nothing; otherwise a redirect without a state would pass before start()
// has made one.
bool DropboxSignIn::isOwnState(const QUrlQuery& query) const
{
    return !m_state.empty() && wideCString(queryItem(query, "state")) == m_state;
}

bool DropboxSignIn::takeRedirect(const QUrl& url, Completion completion)
{
    // Refuses a second redirect, and one that comes before start() has opened a listener.
    if (m_completion || m_redirectUri.empty())
        return false;
    const QUrlQuery query(url);
    m_completion = std::move(completion);
    // The callbacks that follow carry only a raw pointer, so the object has to hold itself until
    // finish().
    m_keepAlive = this;
    if (!isOwnState(query)) {
        const QString text = QStringLiteral("The sign-in's state does not match.");
        m_refusal = DropboxSignInResult{false, QString(), {false, kStateMismatch, text}, text};
    } else if (const QString error = queryItem(query, "error"); !error.isEmpty()) {
        m_refusal = oauthFailure(error, queryItem(query, "error_description"));
    } else {
        m_code = wideCString(queryItem(query, "code"));
    }
    return true;
}

void DropboxSignIn::afterPage(void* context) { static_cast<DropboxSignIn*>(context)->proceed(); }

// One redirect is all a sign-in needs, so listening stops before either outcome is followed up.
void DropboxSignIn::proceed()
{
    m_listener.close(this);
    if (m_refusal)
        return finish(*m_refusal);
    exchangeCode();
}

void DropboxSignIn::exchangeCode()
{
    FormBody body;
    body.add(L"code", m_code.text());
    body.add(L"grant_type", L"authorization_code");
    body.add(L"client_id", wideCString(m_appKey));
    body.add(L"redirect_uri", m_redirectUri);
    body.add(L"code_verifier", m_verifier.text());
    const TCRefPtr<HTTPRequest> request =
        makeFormRequest(endpointUrl(wideCString(m_endpoints.api), L"/oauth2/token"), body);
    const TCRefPtr<DropboxSignIn> self(this);
    // A request that cannot be sent is reported from the event loop, so the completion does not
    // run inside the listener's callback.
    if (!m_http || !startDropboxExchange(
                       *m_http, request, Transfer::Send, nullptr,
                       [self](HTTPClient::Args args) { self->onTokenReply(std::move(args)); }, m_transaction))
        QTimer::singleShot(0,
                           [self] { self->fail(kOtherError, QStringLiteral("The token request could not be sent.")); });
}

void DropboxSignIn::onTokenReply(HTTPClient::Args args)
{
    const DropboxReply reply = readDropboxReply(args);
    if (reply.failure && reply.failure->transportError)
        return fail(kOtherError, reply.failure->transportError->localizedDescription());
    // The body is read before the status is judged, because a refused exchange explains itself
    // there: a 400 with "invalid_grant" is reported under that name, not as "Invalid response".
    const std::optional<DropboxTokenAnswer> answer = readDropboxTokenAnswer(reply.body);
    if (answer && !answer->error.isEmpty())
        return finish(oauthFailure(answer->error, answer->errorDescription));
    // The account id is the key the credentials are stored under, and the refresh token is what
    // later renews the access token, so neither may be missing.
    if (!reply.ok() || !answer || answer->refreshToken.isEmpty() || answer->accountId.isEmpty())
        return fail(kOtherError, QStringLiteral("Invalid response"));
    DropboxCredentials credentials;
    credentials.accountId = answer->accountId;
    credentials.refreshToken = answer->refreshToken;
    credentials.accessToken = answer->accessToken;
    // Kept as an absolute time, since a lifetime means nothing once stored: 14400 seconds received
    // at 1000 gives 15400.
    credentials.expiresAt = QDateTime::currentSecsSinceEpoch() + answer->expiresIn;
    // Stored before success is reported, so the completion can already use the stored account.
    if (!m_access.storeCredentials(credentials))
        return fail(kOtherError, QStringLiteral("The Dropbox credentials could not be stored."));
    finish({true, answer->accountId, {}, QString()});
}

void DropboxSignIn::fail(int errorIndex, const QString& text)
{
    finish({false, QString(), {false, errorIndex, text}, text});
}

void DropboxSignIn::finish(DropboxSignInResult result)
{
    // The local reference keeps the object alive while the completion runs; without it, clearing
    // m_keepAlive could destroy the object here.
    const TCRefPtr<DropboxSignIn> self = std::move(m_keepAlive);
    m_keepAlive = nullptr;
    Completion completion = std::move(m_completion);
    m_completion = [](const DropboxSignInResult&) {}; // taken: later redirects are not ours
    if (completion)
        completion(result);
}
