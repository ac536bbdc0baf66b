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

std::optional<uid_t> ownerOf(const sockaddr_in& peer, const sockaddr_in& ours)
{
    if (peer.sin_family != AF_INET || ours.sin_family != AF_INET)
        return std::nullopt;
    // The peer's socket is the one whose own address is our peer and whose peer is us. The exact
    // look-up first: its cost is the same however many sockets others hold, unlike the tables'.
    SocketOwnerAnswer answer = ownerFromSocketDiag(peer, ours);
    if (!answer.answered)
        answer = ownerFromSocketTables(peer, ours);
    return answer.owner;
}

} // namespace

std::optional<uid_t> loopbackPeerOwner(int socket)
{
    sockaddr_in peer{}, ours{};
    socklen_t peerLength = sizeof peer, oursLength = sizeof ours;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0)
        return std::nullopt;
    return ownerOf(peer, ours);
}

bool isOwnUsersLoopbackPeer(int socket)
{
    const std::optional<uid_t> owner = loopbackPeerOwner(socket);
    return owner && *owner == ::geteuid() && stillStands(socket);
}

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
