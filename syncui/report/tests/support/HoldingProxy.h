#pragma once
#include "base/testing/FakeHTTPServer.h"

#include <condition_variable>
#include <mutex>
#include <string>

// A server on 127.0.0.1 in front of a fake service: requests are held (one at a time, later ones
// wait behind it) until the test releases the proxy, then sent on to the service and its answer
// handed back. Shows that requests to several services are all out before any is answered. A held
// request gives up waiting after 20 seconds.
class HoldingProxy {
public:
    // The service's base, "http://127.0.0.1:<port>".
    explicit HoldingProxy(const std::wstring& upstreamBase);
    ~HoldingProxy();

    // "http://127.0.0.1:<port>".
    std::string base() const;
    // How many requests have arrived (held or not).
    int arrived() const;
    // From now on requests go through at once.
    void release();

private:
    kestrintesting::FakeHTTPServer::Reply pass(const kestrintesting::FakeHTTPServer::Request& request);

    int m_upstreamPort;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_open = false;
    int m_arrived = 0;
    kestrintesting::FakeHTTPServer m_server; // last: it answers on its thread until it is gone
};
