#pragma once
#include <cstddef>
#include <netinet/in.h>
#include <sys/types.h>

namespace kestrintesting {

// A child process acting as another local user (uid and gid 65534, no groups), for attacks on
// the loopback servers. Once it is that user the child runs `body` with a pipe it reports on and
// a socket it reads from the parent, which closes it to end the child. Only root can drop to
// another user: tests skip where the suite does not run as root (CI does).
class OtherUserProcess {
public:
    static constexpr uid_t uid = 65534;
    // What the child reports when it cannot become the other user.
    static constexpr char failed = 'F';

    // What the child runs. It is the child of a process that may have other threads: system calls
    // only, no allocation; it ends with _exit.
    using Body = void (*)(const void* argument, int report, int control);

    // Whether this process may act as another user.
    static bool available();

    explicit OtherUserProcess(Body body, const void* argument = nullptr);
    OtherUserProcess(const OtherUserProcess&) = delete;
    OtherUserProcess& operator=(const OtherUserProcess&) = delete;
    // Closes the control socket and waits for the child.
    ~OtherUserProcess();

    // False when the child could not be started.
    bool started() const { return m_child > 0; }
    // The parent's ends: the report pipe, and the control socket (write with MSG_NOSIGNAL).
    int report() const { return m_report; }
    int control() const { return m_control; }

private:
    pid_t m_child = -1;
    int m_report = -1;
    int m_control = -1;
};

// For the child's body: system calls only.
namespace otheruser {

// 127.0.0.1 at the port.
sockaddr_in loopback(int port);
// Writes every byte, unless the pipe fails.
void writeAll(int descriptor, const char* bytes, size_t size);

} // namespace otheruser

} // namespace kestrintesting
