#pragma once
#include "rest/SignInListener.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace resttesting {

// The user's browser in sign-in tests. Its opener records the consent page's URL and checks it;
// when told what to do once the page is open, it makes that request to the loopback listener
// named by the URL's "redirect_uri" — from the event loop, never inside the opener's call, and
// over a real socket on a thread of its own, as a browser would.
class FakeBrowser {
public:
    // One HTTP/1.0 GET to the listener and everything it answered up to the close.
    struct Visit {
        std::string target;
        std::string answer;
        bool done = false;
    };

    FakeBrowser() = default;
    FakeBrowser(const FakeBrowser&) = delete;
    FakeBrowser& operator=(const FakeBrowser&) = delete;
    ~FakeBrowser();

    // The opener to give a client; it answers false after refuseToOpen().
    cpprestlib::BrowserOpener opener();
    void refuseToOpen() { m_refuse = true; }
    // The request target to visit once a page is opened, made from the page's URL.
    void onOpen(std::function<std::string(const FakeBrowser&)> firstVisit) { m_firstVisit = std::move(firstVisit); }

    // The last URL opened, as text, and its parts.
    std::string openedUrl() const;
    std::string openedPath() const;
    // The query's name=value pieces in order, as they stand in the URL (still encoded).
    std::vector<std::pair<std::string, std::string>> openedQuery() const;
    // The first value of the name in the opened query, or "".
    std::string queryValue(const std::string& name) const;
    // "127.0.0.1:<port>" of the redirect URI, or "" when the URL has none on 127.0.0.1.
    std::string listenerAddress() const;
    int openCount() const { return m_openCount; }

    // Starts a visit of the target at the listener now; the answer arrives on another thread.
    void visit(const std::string& target);
    // Whether every visit has its answer.
    bool visitsDone() const;
    std::vector<Visit> visits() const;

private:
    static void fetch(std::shared_ptr<Visit> visit, std::string address, std::mutex* lock);

    bool m_refuse = false;
    int m_openCount = 0;
    std::string m_openedUrl;
    std::function<std::string(const FakeBrowser&)> m_firstVisit;
    mutable std::mutex m_lock;
    std::vector<std::shared_ptr<Visit>> m_visits;
    std::vector<std::thread> m_threads;
};

// One HTTP/1.0 GET of the target at "127.0.0.1:<port>", as a browser makes it: everything the
// server answered up to the close ("" when nothing answers).
std::string httpGet(const std::string& address, const std::string& target);

// Whether a listener answers on the address "127.0.0.1:<port>".
bool isListening(const std::string& address);

} // namespace resttesting
