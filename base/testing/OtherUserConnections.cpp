/*
 * Opens batches of loopback connections from a forked child and keeps them open. open() sends a
 * count over the control socket, the child connects that many times and answers with one byte, and
 * the loop then waits for the next count. Closing the control socket ends the child and so its
 * connections.
 */
#include "base/testing/OtherUserConnections.h"

#include <cerrno>
#include <cstdio>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrintesting {

void OtherUserConnections::run(const void* argument, int report, int control)
{
    const sockaddr_in address = otheruser::loopback(*static_cast<const int*>(argument));
    // As many descriptors as the hard limit allows: the connections stay open.
    rlimit limit{};
    // Raising the soft limit to the hard one needs no privilege, so it works although the child
    // has already changed user.
    if (::getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    for (int count; ::read(control, &count, sizeof count) == ssize_t(sizeof count);) {
        bool opened = true;
        for (int i = 0; i < count && opened; ++i) {
            // The descriptor is deliberately not kept: the connection lasts until the child exits.
            // A blocking connect returns once the kernel completes the handshake, without the
            // server accepting.
            const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            opened = socket >= 0 && ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
        }
        otheruser::writeAll(report, opened ? "C" : &OtherUserProcess::failed, 1);
    }
    ::_exit(0); // the parent has gone: the connections close with the child
}

bool OtherUserConnections::canKeepWaiting(int count)
{
    int queue = 0;
    if (FILE* file = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (std::fscanf(file, "%d", &queue) != 1)
            queue = 0;
        std::fclose(file);
    }
    // The hard limit is what counts, as the child raises its soft one: 1000 connections need 1064.
    rlimit limit{};
    // A few descriptors beside the connections: the child's own and the parent's copies.
    return queue >= count && ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max >= rlim_t(count) + 64;
}

OtherUserConnections::OtherUserConnections(int port) : m_port(port), m_process(&OtherUserConnections::run, &m_port) {}

bool OtherUserConnections::open(int count, int timeoutMilliseconds)
{
    if (!m_process.started() ||
        ::send(m_process.control(), &count, sizeof count, MSG_NOSIGNAL) != ssize_t(sizeof count))
        return false;
    pollfd waiting{m_process.report(), POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&waiting, 1, timeoutMilliseconds);
    } while (ready < 0 && errno == EINTR);
    char answer = 0;
    return ready > 0 && ::read(m_process.report(), &answer, 1) == 1 && answer == 'C';
}

} // namespace kestrintesting
