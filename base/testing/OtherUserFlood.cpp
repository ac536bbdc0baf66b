/*
 * Floods a loopback port from a forked child that cycles through a ring of non-blocking sockets.
 * The child writes one byte to the report pipe per 256 attempts, and the parent turns those bytes
 * into m_started, either blocking in waitStarted() or polling in connectionsSoFar(). m_failed is
 * lasting: once set, neither method reads the pipe again.
 */
#include "base/testing/OtherUserFlood.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrintesting {

namespace {

constexpr int kMostHeld = 4096;
constexpr int kReportEvery = 256;

} // namespace

void OtherUserFlood::run(const void* argument, int report, int control)
{
    const auto& target = *static_cast<const Target*>(argument);
    // A full report pipe must not stop the flood.
    ::fcntl(report, F_SETFL, O_NONBLOCK);
    const sockaddr_in address = otheruser::loopback(target.port);
    static int open[kMostHeld];
    for (int i = 0; i < target.held; ++i)
        open[i] = -1;
    for (long started = 0;; ++started) {
        pollfd waiting{control, POLLIN, 0};
        // A zero timeout only peeks, so the flood never pauses here; a closed control socket
        // counts as an event.
        if (::poll(&waiting, 1, 0) != 0)
            ::_exit(0);
        // The slot holds the oldest connection. With 512 held, attempt 512 returns to slot 0 and
        // closes attempt 0.
        int& slot = open[started % target.held];
        if (slot >= 0)
            ::close(slot);
        slot = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        // Returns without waiting for the handshake, and the result is ignored, so failed attempts
        // are counted as started too.
        if (slot >= 0)
            (void)::connect(slot, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        if ((started + 1) % kReportEvery == 0)
            (void)::write(report, "+", 1);
    }
}

OtherUserFlood::OtherUserFlood(int port, int held)
    : m_target{port, held < 1 || held > kMostHeld ? kMostHeld : held}, m_process(&OtherUserFlood::run, &m_target)
{
    m_failed = !m_process.started();
}

bool OtherUserFlood::waitStarted(int connections)
{
    char buffer[256];
    // Progress comes in steps of 256: a request for 300 is met at 512. No timeout applies, but the
    // child's end also wakes the read.
    while (!m_failed && m_started < connections) {
        const ssize_t n = ::read(m_process.report(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || !count(buffer, n))
            m_failed = true;
    }
    return !m_failed;
}

long OtherUserFlood::connectionsSoFar()
{
    char buffer[256];
    pollfd waiting{m_process.report(), POLLIN, 0};
    while (!m_failed && ::poll(&waiting, 1, 0) > 0 && (waiting.revents & POLLIN)) {
        const ssize_t n = ::read(m_process.report(), buffer, sizeof buffer);
        if (n <= 0 || !count(buffer, n))
            m_failed = true;
    }
    return m_started;
}

bool OtherUserFlood::count(const char* reports, ssize_t length)
{
    for (ssize_t i = 0; i < length; ++i) {
        if (reports[i] == OtherUserProcess::failed)
            return false;
        m_started += kReportEvery;
    }
    return true;
}

} // namespace kestrintesting
