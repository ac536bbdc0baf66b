#pragma once
#include "base/TCRefPtr.h"
#include "base/http/HTTPRequest.h"
#include "rest/HTTPServerAsync.h"

#include <functional>
#include <string>

namespace cpprestlib {

// Opens a URL in the user's browser; false when it cannot. The owner of a cloud client hands it
// one (the application opens the default browser; tests a fake browser).
using BrowserOpener = std::function<bool(const std::wstring& url)>;

// The loopback listener that receives the browser's redirect of an interactive sign-in. A client
// keeps it between the sign-in's start and the end of that sign-in; each sign-in gets a fresh
// one, on a port the system chooses on 127.0.0.1.
class SignInListener {
public:
    SignInListener() = default;
    SignInListener(const SignInListener&) = delete;
    SignInListener& operator=(const SignInListener&) = delete;
    ~SignInListener();

    // Starts listening when not yet listening, and hands the browser's requests to the handler
    // with the sign-in as context (taking them over from an earlier sign-in). False when no
    // listener could be started.
    bool open(HTTPServerAsync::RequestHandler handler, void* signIn);
    // "http://127.0.0.1:<port>/"; empty when not listening.
    std::wstring redirectUri() const;
    // Stops and drops the listener, when it is still this sign-in's.
    void close(void* signIn);

private:
    cpplib::TCRefPtr<HTTPServerAsync> m_server;
    void* m_signIn = nullptr;
};

// The pages the listener shows the browser.
enum class SignInPage { Home, Success, Failure };

// Answers a browser request with the page (status 200, "Content-Length", "Connection: close",
// no Content-Type); `done` runs with the context once the page has gone out. False when it
// could not be sent.
bool sendSignInPage(HTTPServerAsync& server, const cpplib::TCRefPtr<Connection>& connection,
                    const cpplib::TCRefPtr<HTTPRequest>& request, SignInPage page, HTTPServerAsync::DoneFunction done,
                    void* context);

// What a browser request means to a sign-in waiting with `state`.
enum class SignInRedirect {
    NotForUs,  // another path, or "/" without this sign-in's state: the listener's 404 page
    HomePage,  // "/index.html"
    Failed,    // "/" with the state and no "code": `error` holds "error" or "Login Failed."
    Authorized // "/" with the state and a "code", in `code`
};

// Reads the request's path and query. Query values stay as they stand in the request target
// (still percent-encoded); the state must match exactly.
SignInRedirect readSignInRedirect(const HTTPRequest& request, const std::wstring& state, std::wstring& code,
                                  std::wstring& error);

// What a sign-in request does with the browser's redirect; the login requests of both clients
// implement it and leave the answering of the browser to answerBrowserRequest.
class SignInSteps {
public:
    // The anti-forgery state the redirect must carry.
    virtual const std::wstring& signInState() const = 0;
    // Keeps the code of the redirect (as received) for the exchange, and sends it.
    virtual void keepAuthorizationCode(std::wstring code) = 0;
    virtual void exchangeCode() = 0;
    // Keeps the text of a refused sign-in, and ends the sign-in with (false, 0, that text).
    virtual void keepErrorText(std::wstring text) = 0;
    virtual void failSignIn() = 0;

    // Whether a redirect with the state has been taken: a sign-in takes exactly one.
    bool redirectTaken() const { return m_redirectTaken; }
    void setRedirectTaken() { m_redirectTaken = true; }

protected:
    ~SignInSteps() = default;

private:
    bool m_redirectTaken = false;
};

// The listener's handler of a sign-in: "/index.html" gets the home page; the first redirect with
// the sign-in's state gets the success page and then the exchange, or the failure page and then
// the failure. False for anything else (the listener answers 404 and the sign-in keeps waiting):
// a failed accept, a connection that sent no request, another path, another state, and every
// redirect after the one taken. The sign-in must stay alive until its follow-up has run.
bool answerBrowserRequest(SignInSteps& signIn, HTTPServerAsync& server, const cpplib::TCRefPtr<HTTPRequest>& request,
                          const cpplib::TCRefPtr<Connection>& connection);

} // namespace cpprestlib
