/*
 * Runs the browser side of an interactive sign-in over a local HTTP server. open starts a server
 * or reuses the running one, redirectUri then gives the address the browser has to return to, and
 * close ends it for the sign-in that holds it. Requests handed to answerBrowserRequest are
 * classified by path, state and code; the code or error text is stored in the SignInSteps object,
 * a page is sent, and the page's completion callback starts the code exchange or the failure.
 */
#include "rest/SignInListener.h"

#include "base/http/ConnectionServer.h"

#include <cstring>

namespace cpprestlib {

namespace {

const char* pageText(SignInPage page)
{
    switch (page) {
    case SignInPage::Home:
        return "<html><head></head><body><h2>Authentication Home Page</h2><p>You have arrived at the top level page "
               "for our authentation redirect server.</p></body></html>";
    case SignInPage::Success:
        return "<html><head></head><body><h2>Authentication Complete</h2><p>You may close this browser window "
               "now.</p></body></html>";
    case SignInPage::Failure:
        return "<html><head></head><body><h2>Authentication Failed</h2><p>You may close this browser window "
               "now.</p></body></html>";
    }
    return "";
}

} // namespace

SignInListener::~SignInListener() { close(m_signIn); }

bool SignInListener::open(HTTPServerAsync::RequestHandler handler, void* signIn)
{
    if (!m_server) {
        cpplib::TCRefPtr<HTTPServerAsync> server = new HTTPServerAsync(createConnectionServer(0));
        if (!server->start())
            return false; // dropped: the next sign-in tries a new one
        m_server = server;
    }
    // A server kept from an earlier sign-in keeps its address; only the handler and its context
    // change.
    m_server->setRequestHandler(handler, signIn);
    m_signIn = signIn;
    return true;
}

std::wstring SignInListener::redirectUri() const
{
    const cpplib::TCRefPtr<HTTPUrl> url = m_server ? m_server->getUrl() : nullptr;
    return url ? url->toString() : std::wstring();
}

void SignInListener::close(void* signIn)
{
    // A late close from an earlier sign-in must not stop a listener that a newer one has taken
    // over.
    if (!m_server || signIn != m_signIn)
        return;
    // The members are cleared before stop, so a nested close returns early, while the local
    // reference keeps the server alive until stop is done.
    const cpplib::TCRefPtr<HTTPServerAsync> server = std::move(m_server);
    m_server = nullptr;
    m_signIn = nullptr;
    server->setRequestHandler(nullptr, nullptr);
    server->stop();
}

bool sendSignInPage(HTTPServerAsync& server, const cpplib::TCRefPtr<Connection>& connection,
                    const cpplib::TCRefPtr<HTTPRequest>& request, SignInPage page, HTTPServerAsync::DoneFunction done,
                    void* context)
{
    const char* text = pageText(page);
    const uint32_t length = uint32_t(std::strlen(text));
    cpplib::TCRefPtr<HTTPResponse> response = new HTTPResponse(request->getUrl(), 200, L"OK");
    response->setHeader(L"Content-Length", std::to_wstring(length).c_str());
    response->setHeader(L"Connection", L"close");
    return server.sendResponse(connection, response, ByteBuffer(reinterpret_cast<const uint8_t*>(text), length), done,
                               context);
}

SignInRedirect readSignInRedirect(const HTTPRequest& request, const std::wstring& state, std::wstring& code,
                                  std::wstring& error)
{
    const cpplib::TCRefPtr<HTTPUrl> url = request.getUrl();
    const std::wstring path = url ? url->getPath() : std::wstring();
    if (path == L"/index.html")
        return SignInRedirect::HomePage;
    if (path != L"/")
        return SignInRedirect::NotForUs;
    const std::map<std::wstring, std::wstring> query = url->getQueryMap();
    const auto given = query.find(L"state");
    // An empty expected state is refused outright, since an empty state value in the query would
    // otherwise match it.
    if (given == query.end() || state.empty() || given->second != state)
        return SignInRedirect::NotForUs;
    const auto codeValue = query.find(L"code");
    // A code wins over an error when the query carries both.
    if (codeValue == query.end()) {
        const auto errorValue = query.find(L"error");
        error = errorValue == query.end() ? L"Login Failed." : errorValue->second;
        return SignInRedirect::Failed;
    }
    code = codeValue->second;
    return SignInRedirect::Authorized;
}

namespace {

// The context has to be passed in as a SignInSteps pointer: void* keeps no type, so a derived
// class pointer would not be adjusted here.
void afterSuccessPage(void* context) { static_cast<SignInSteps*>(context)->exchangeCode(); }

void afterFailurePage(void* context) { static_cast<SignInSteps*>(context)->failSignIn(); }

} // namespace

bool answerBrowserRequest(SignInSteps& signIn, HTTPServerAsync& server, const cpplib::TCRefPtr<HTTPRequest>& request,
                          const cpplib::TCRefPtr<Connection>& connection)
{
    // Any local process may knock: nothing but the redirect ends the sign-in.
    if (!connection || !request)
        return false;
    std::wstring code, error;
    const SignInRedirect redirect = readSignInRedirect(*request, signIn.signInState(), code, error);
    if (redirect == SignInRedirect::Failed || redirect == SignInRedirect::Authorized) {
        if (signIn.redirectTaken())
            return false;
        // Set before the page goes out, so a repeated redirect, such as a browser reload, does not
        // start a second exchange.
        signIn.setRedirectTaken();
    }
    switch (redirect) {
    case SignInRedirect::NotForUs: return false;
    case SignInRedirect::HomePage:
        sendSignInPage(server, connection, request, SignInPage::Home, nullptr, nullptr);
        return true;
    case SignInRedirect::Failed:
        signIn.keepErrorText(std::move(error));
        if (!sendSignInPage(server, connection, request, SignInPage::Failure, &afterFailurePage, &signIn))
            signIn.failSignIn(); // the browser went away; the sign-in still ends
        return true;
    case SignInRedirect::Authorized:
        // Stored before sending, because the page's callback starts the exchange that needs it.
        signIn.keepAuthorizationCode(std::move(code));
        // With no page sent there is no callback to wait for, so the exchange starts here.
        if (!sendSignInPage(server, connection, request, SignInPage::Success, &afterSuccessPage, &signIn))
            signIn.exchangeCode();
        return true;
    }
    return false;
}

} // namespace cpprestlib
