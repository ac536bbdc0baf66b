/*
 * Leaves requests on loopback connections and later resets those connections on command. The
 * constructor forks a child that connects, sends the bytes on each connection and reports a status
 * and its local ports; it then waits for one byte from the parent before closing everything. Both
 * answers travel over one pipe in a fixed order, so ports() has to be called once and before
 * reset(), which would otherwise read 'C' where it expects 'R'.
 */
#include "base/testing/OtherUserAbandonedRequests.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrintesting {

void OtherUserAbandonedRequests::run(const void* argument, int report, int control)
{
    const auto& request = *static_cast<const Request*>(argument);
    const sockaddr_in address = otheruser::loopback(request.port);
    int sockets[mostConnections];
    uint16_t ports[mostConnections];
    // ports() applies the same limit: the number of ports is not sent, so both sides must arrive
    // at it alone. A count of 100 becomes 64 on both, or 128 bytes of ports.
    const int count = std::min(request.count, mostConnections);
    for (int i = 0; i < count; ++i) {
        sockaddr_in local{};
        socklen_t length = sizeof local;
        sockets[i] = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // A short send counts as failure too, so each reported port stands for a complete request
        // handed to the kernel.
        if (sockets[i] < 0 || ::connect(sockets[i], reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
            ::send(sockets[i], request.bytes.data(), request.bytes.size(), MSG_NOSIGNAL) !=
                ssize_t(request.bytes.size()) ||
            ::getsockname(sockets[i], reinterpret_cast<sockaddr*>(&local), &length) != 0) {
            otheruser::writeAll(report, &OtherUserProcess::failed, 1);
            ::_exit(1);
        }
        ports[i] = ntohs(local.sin_port);
    }
    otheruser::writeAll(report, "C", 1);
    otheruser::writeAll(report, reinterpret_cast<const char*>(ports), sizeof ports[0] * size_t(count));
    char command;
    // Blocks until reset() sends its byte. End of file means the parent closed its end, and the
    // child leaves without a report.
    if (::read(control, &command, 1) != 1)
        ::_exit(0);
    // No closing handshake: the ports are free as soon as each close returns.
    const linger reset{1, 0};
    for (int i = 0; i < count; ++i) {
        ::setsockopt(sockets[i], SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        ::close(sockets[i]);
    }
    otheruser::writeAll(report, "R", 1);
    (void)!::read(control, &command, 1); // until the parent goes
    ::_exit(0);
}

OtherUserAbandonedRequests::OtherUserAbandonedRequests(int port, const std::string& bytes, int count)
    : m_request{port, count, bytes}, m_process(&OtherUserAbandonedRequests::run, &m_request)
{}

bool OtherUserAbandonedRequests::readReport(void* buffer, size_t size, int timeoutMilliseconds)
{
    auto* bytes = static_cast<char*>(buffer);
    // The pipe may deliver the ports in pieces. The timeout applies to each wait, not to the whole
    // read.
    for (size_t got = 0; got < size;) {
        pollfd waiting{m_process.report(), POLLIN, 0};
        const int ready = ::poll(&waiting, 1, timeoutMilliseconds);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return false;
        const ssize_t n = ::read(m_process.report(), bytes + got, size - got);
        if (n <= 0)
            return false;
        got += size_t(n);
    }
    return true;
}

std::vector<uint16_t> OtherUserAbandonedRequests::ports(int timeoutMilliseconds)
{
    char status = 0;
    std::vector<uint16_t> ports(size_t(std::min(m_request.count, mostConnections)));
    if (!m_process.started() || !readReport(&status, 1, timeoutMilliseconds) || status != 'C' ||
        !readReport(ports.data(), ports.size() * sizeof ports[0], timeoutMilliseconds))
        return {};
    return ports;
}

bool OtherUserAbandonedRequests::reset(int timeoutMilliseconds)
{
    char answer = 0;
    // The child checks only that a byte came, not its value. MSG_NOSIGNAL turns a child that has
    // gone into a failed send instead of a SIGPIPE.
    return m_process.started() && ::send(m_process.control(), "r", 1, MSG_NOSIGNAL) == 1 &&
           readReport(&answer, 1, timeoutMilliseconds) && answer == 'R';
}

int connectFromPort(uint16_t localPort, int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    const sockaddr_in local = otheruser::loopback(localPort), server = otheruser::loopback(port);
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(socket, reinterpret_cast<const sockaddr*>(&server), sizeof server) != 0) {
        // close() may overwrite errno, which the caller needs to tell a taken port from other
        // failures.
        const int error = errno;
        ::close(socket);
        errno = error;
        return -1;
    }
    return socket;
}

} // namespace kestrintesting
