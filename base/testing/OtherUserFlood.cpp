#include "base/testing/OtherUserFlood.h"

#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrintesting {

namespace {

constexpr uid_t kOtherUser = 65534;
constexpr int kMostHeld = 4096;
constexpr int kReportEvery = 256;

// The child of a process that may have other threads: system calls only, no allocation.
[[noreturn]] void flood(int port, int held, int report, int release)
{
    if (::syscall(SYS_setgroups, 0, nullptr) != 0 ||
        ::syscall(SYS_setresgid, kOtherUser, kOtherUser, kOtherUser) != 0 ||
        ::syscall(SYS_setresuid, kOtherUser, kOtherUser, kOtherUser) != 0) {
        (void)::write(report, "F", 1);
        ::_exit(1);
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    static int open[kMostHeld];
    for (int i = 0; i < held; ++i)
        open[i] = -1;
    for (long started = 0;; ++started) {
        pollfd waiting{release, POLLIN, 0};
        if (::poll(&waiting, 1, 0) != 0)
            ::_exit(0);
        int& slot = open[started % held];
        if (slot >= 0)
            ::close(slot);
        slot = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (slot >= 0)
            (void)::connect(slot, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if ((started + 1) % kReportEvery == 0)
            (void)::write(report, "+", 1);
    }
}

} // namespace

bool OtherUserFlood::available() { return ::geteuid() == 0; }

OtherUserFlood::OtherUserFlood(int port, int held)
{
    if (held < 1 || held > kMostHeld)
        held = kMostHeld;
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
        // A full report pipe must not stop the flood.
        ::fcntl(report[1], F_SETFL, O_NONBLOCK);
        flood(port, held, report[1], release[0]);
    }
    ::close(report[1]);
    ::close(release[0]);
    m_report = report[0];
    m_release = release[1];
    if (m_child < 0)
        m_failed = true;
}

OtherUserFlood::~OtherUserFlood()
{
    if (m_release >= 0)
        ::close(m_release);
    if (m_report >= 0)
        ::close(m_report);
    if (m_child > 0)
        ::waitpid(m_child, nullptr, 0);
}

bool OtherUserFlood::waitStarted(int connections)
{
    char buffer[256];
    while (!m_failed && m_started < connections) {
        const ssize_t n = ::read(m_report, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_failed = true;
            break;
        }
        for (ssize_t i = 0; i < n; ++i) {
            if (buffer[i] == 'F')
                m_failed = true;
            else
                m_started += kReportEvery;
        }
    }
    return !m_failed;
}

} // namespace kestrintesting
