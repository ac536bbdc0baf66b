#include "base/posix/LoopbackPeer.h"

#include "base/posix/SocketOwnerLookup.h"

#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// The peer is asked for by address pair, and a port is free for anyone to connect from as soon as
// the connection that used it is reset, even while our end of that connection, the request in
// it, still waits to be read. So the connection itself is checked after the look-up: one whose end
// still stands then (established, or told by its peer that it has finished sending) stood all
// through it, and while it stands no other socket can be connected at that address pair
// (SocketOwnerAnswer takes only connected sockets), so the socket found was its other end. A
// connection reset by then is not served.
bool stillStands(int socket)
{
    tcp_info info{};
    socklen_t length = sizeof info;
    return ::getsockopt(socket, IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
           (info.tcpi_state == TCP_ESTABLISHED || info.tcpi_state == TCP_CLOSE_WAIT);
}

} // namespace

std::vector<bool> areOwnUsersConnections(std::span<const int> sockets, std::span<const sockaddr_in> peers,
                                         const sockaddr_in& ours)
{
    std::vector<bool> own(peers.size(), false);
    if (ours.sin_family != AF_INET || sockets.size() != peers.size())
        return own;
    const std::vector<SocketOwnerAnswer> answers = ownersFromSocketDiag(peers, ours);
    const uid_t user = ::geteuid();
    for (size_t i = 0; i < peers.size(); ++i) {
        if (peers[i].sin_family != AF_INET)
            continue;
        const SocketOwnerAnswer answer = answers[i].answered ? answers[i] : ownerFromSocketTables(peers[i], ours);
        own[i] = answer.owner && *answer.owner == user;
    }
    // Only once every owner is known: each connection must have stood all through its look-up.
    for (size_t i = 0; i < sockets.size(); ++i)
        own[i] = own[i] && stillStands(sockets[i]);
    return own;
}

} // namespace platformlibposix
