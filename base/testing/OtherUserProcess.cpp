#include "base/testing/OtherUserProcess.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrintesting {

namespace {

// The identity is changed for the calling thread alone (raw system calls, not libc's, which would
// ask every thread): the child's only one.
bool becomeOtherUser()
{
    const long id = OtherUserProcess::uid;
    return ::syscall(SYS_setgroups, 0, nullptr) == 0 && ::syscall(SYS_setresgid, id, id, id) == 0 &&
           ::syscall(SYS_setresuid, id, id, id) == 0;
}

} // namespace

bool OtherUserProcess::available() { return ::geteuid() == 0; }

OtherUserProcess::OtherUserProcess(Body body, const void* argument)
{
    // The control end is a socket, so that the parent can write to a child that has gone without
    // being killed by SIGPIPE.
    int report[2], control[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(report[0]);
        ::close(control[1]);
        if (!becomeOtherUser()) {
            otheruser::writeAll(report[1], &failed, 1);
            ::_exit(1);
        }
        body(argument, report[1], control[0]);
        ::_exit(0);
    }
    ::close(report[1]);
    ::close(control[0]);
    m_report = report[0];
    m_control = control[1];
}

OtherUserProcess::~OtherUserProcess()
{
    if (m_control >= 0)
        ::close(m_control);
    if (m_report >= 0)
        ::close(m_report);
    if (m_child > 0)
        ::waitpid(m_child, nullptr, 0);
}

namespace otheruser {

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

void writeAll(int descriptor, const char* bytes, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(descriptor, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        size -= size_t(n);
    }
}

} // namespace otheruser

} // namespace kestrintesting
