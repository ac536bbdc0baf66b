#pragma once
#include <string>
#include <sys/types.h>

namespace kestrintesting {

// A TCP client of another local user, for tests of the loopback servers: a child process that
// drops to an unprivileged user (uid and gid 65534, no groups), connects to 127.0.0.1:port,
// sends the bytes and reports everything the server sends until it closes the connection. The
// child stops when the object goes. Only root can drop to another user: tests skip where the
// suite does not run as root (CI does).
class OtherUserClient {
public:
    static constexpr uid_t uid = 65534;

    // Whether this process may act as another user.
    static bool available();

    OtherUserClient(int port, const std::string& bytes);
    OtherUserClient(const OtherUserClient&) = delete;
    OtherUserClient& operator=(const OtherUserClient&) = delete;
    ~OtherUserClient();

    // Takes what the child reported so far, without waiting; true once the server has closed the
    // connection (or the child could not connect or has ended).
    bool done();
    // Waits up to the limit for done().
    bool waitDone(int timeoutMilliseconds = 10000);
    // Whether the child connected, and what it received.
    bool connected() const { return m_connected; }
    const std::string& received() const { return m_received; }

private:
    pid_t m_child = -1;
    int m_report = -1;  // the child's report: 'C' or 'F', then the bytes received
    int m_release = -1; // closed to end the child
    bool m_done = false;
    bool m_connected = false;
    bool m_statusRead = false;
    std::string m_received;
};

} // namespace kestrintesting
