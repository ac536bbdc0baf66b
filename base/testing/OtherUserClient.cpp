#include "base/testing/OtherUserClient.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrintesting {

namespace {

// The longest the child waits for the server, should the test forget it.
constexpr int kChildPatienceMilliseconds = 60000;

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

// The child of a process that may have other threads: system calls only, no allocation. The
// identity is changed for this thread alone, which is the child's only one.
[[noreturn]] void runChild(int port, const char* bytes, size_t size, int report, int release)
{
    const gid_t gid = OtherUserClient::uid;
    const uid_t uid = OtherUserClient::uid;
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 || ::syscall(SYS_setresgid, gid, gid, gid) != 0 ||
        ::syscall(SYS_setresuid, uid, uid, uid) != 0) {
        writeAll(report, "F", 1);
        ::_exit(1);
    }
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (socket < 0 || ::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        writeAll(report, "F", 1);
        ::_exit(1);
    }
    writeAll(report, "C", 1);
    for (size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(socket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    char buffer[4096];
    for (;;) {
        pollfd waiting[2] = {{socket, POLLIN, 0}, {release, POLLIN, 0}};
        if (::poll(waiting, 2, kChildPatienceMilliseconds) <= 0 || waiting[1].revents != 0)
            break;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        writeAll(report, buffer, size_t(n));
    }
    ::_exit(0);
}

} // namespace

bool OtherUserClient::available() { return ::geteuid() == 0; }

OtherUserClient::OtherUserClient(int port, const std::string& bytes)
{
    int report[2], release[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return;
    if (::pipe2(release, O_CLOEXEC) != 0) {
        ::close(report[0]);
        ::close(report[1]);
        return;
    }
    m_child = ::fork();
    if (m_child == 0) {
        ::close(report[0]);
        ::close(release[1]);
        runChild(port, bytes.data(), bytes.size(), report[1], release[0]);
    }
    ::close(report[1]);
    ::close(release[0]);
    m_report = report[0];
    m_release = release[1];
    if (m_child < 0) {
        m_done = true;
        return;
    }
    ::fcntl(m_report, F_SETFL, ::fcntl(m_report, F_GETFL) | O_NONBLOCK);
}

OtherUserClient::~OtherUserClient()
{
    if (m_release >= 0)
        ::close(m_release);
    if (m_report >= 0)
        ::close(m_report);
    if (m_child > 0)
        ::waitpid(m_child, nullptr, 0);
}

bool OtherUserClient::done()
{
    char buffer[4096];
    while (!m_done && m_report >= 0) {
        const ssize_t n = ::read(m_report, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            m_done = true;
            break;
        }
        size_t start = 0;
        if (!m_statusRead) {
            m_statusRead = true;
            m_connected = buffer[0] == 'C';
            start = 1;
        }
        m_received.append(buffer + start, size_t(n) - start);
    }
    return m_done || m_report < 0;
}

bool OtherUserClient::waitDone(int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd waiting{m_report, POLLIN, 0};
        ::poll(&waiting, 1, int(left));
    }
    return true;
}

} // namespace kestrintesting
