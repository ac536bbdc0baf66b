#pragma once
#include "base/testing/FakeHTTPServer.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace resttesting {

// A token endpoint on 127.0.0.1 for the sign-in and refresh tests: it answers POSTs to its token
// path from a queue of scripted replies, and with fresh tokens once the queue is empty. Any other
// request gets 200 with "{}", so a test's own request can go to the same server. Every request is
// recorded, in order.
class FakeOAuthServer {
public:
    explicit FakeOAuthServer(std::string tokenPath = "/token");

    // "http://127.0.0.1:<port>", the base URL to give a client.
    std::wstring base() const;
    int port() const { return m_server.port(); }
    std::vector<kestrintesting::FakeHTTPServer::Request> requests() const { return m_server.requests(); }
    // The requests to the token path.
    std::vector<kestrintesting::FakeHTTPServer::Request> tokenRequests() const;

    // The next reply of the token endpoint.
    void script(kestrintesting::FakeHTTPServer::Reply reply);
    // A 200 token reply; an empty text leaves its member out, a negative lifetime "expires_in".
    static kestrintesting::FakeHTTPServer::Reply tokens(const std::string& access, const std::string& refresh,
                                                        int expiresIn);
    // A JSON reply with the status.
    static kestrintesting::FakeHTTPServer::Reply json(int status, const std::string& reason, const std::string& body);

private:
    kestrintesting::FakeHTTPServer::Reply answer(const kestrintesting::FakeHTTPServer::Request& request);

    std::string m_tokenPath;
    mutable std::mutex m_lock;
    std::deque<kestrintesting::FakeHTTPServer::Reply> m_scripted;
    int m_issued = 0;
    kestrintesting::FakeHTTPServer m_server; // last: it answers on its thread until it is gone
};

} // namespace resttesting
