#pragma once
#include "base/testing/OtherUserProcess.h"

#include <string>

namespace kestrintesting {

// A TCP client of another local user, for tests of the loopback servers: a child process that
// drops to an unprivileged user (OtherUserProcess), connects to 127.0.0.1:port, sends the bytes
// and reports everything the server sends until it closes the connection. The child stops when
// the object goes.
class OtherUserClient {
public:
    static constexpr uid_t uid = OtherUserProcess::uid;

    static bool available() { return OtherUserProcess::available(); }

    OtherUserClient(int port, const std::string& bytes);

    // Takes what the child reported so far, without waiting; true once the server has closed the
    // connection (or the child could not connect or has ended).
    bool done();
    // Waits up to the limit for done().
    bool waitDone(int timeoutMilliseconds = 10000);
    // Whether the child connected, and what it received.
    bool connected() const { return m_connected; }
    const std::string& received() const { return m_received; }

private:
    struct Request {
        int port;
        std::string bytes;
    };

    static void run(const void* request, int report, int control);

    // Made before the child, which works on its copy.
    const Request m_request;
    // The child's report: 'C' (connected) or 'F', then the bytes received.
    OtherUserProcess m_process;
    bool m_done = false;
    bool m_connected = false;
    bool m_statusRead = false;
    std::string m_received;
};

} // namespace kestrintesting
