#include "base/posix/LoopbackPeer.h"

#include "base/posix/SocketOwnerLookup.h"

#include <sys/socket.h>
#include <unistd.h>

namespace platformlibposix {

std::optional<uid_t> loopbackPeerOwner(int socket)
{
    sockaddr_in peer{}, ours{};
    socklen_t peerLength = sizeof peer, oursLength = sizeof ours;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &peerLength) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&ours), &oursLength) != 0 || peer.sin_family != AF_INET ||
        ours.sin_family != AF_INET)
        return std::nullopt;
    return loopbackPeerOwner(peer, ours);
}

std::optional<uid_t> loopbackPeerOwner(const sockaddr_in& peer, const sockaddr_in& ours)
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

bool isOwnUsersLoopbackPeer(int socket)
{
    const std::optional<uid_t> owner = loopbackPeerOwner(socket);
    return owner && *owner == ::geteuid();
}

bool isOwnUsersLoopbackPeer(const sockaddr_in& peer, const sockaddr_in& ours)
{
    const std::optional<uid_t> owner = loopbackPeerOwner(peer, ours);
    return owner && *owner == ::geteuid();
}

std::vector<bool> areOwnUsersLoopbackPeers(std::span<const sockaddr_in> peers, const sockaddr_in& ours)
{
    std::vector<bool> own(peers.size(), false);
    if (ours.sin_family != AF_INET)
        return own;
    const std::vector<SocketOwnerAnswer> answers = ownersFromSocketDiag(peers, ours);
    const uid_t user = ::geteuid();
    for (size_t i = 0; i < peers.size(); ++i) {
        if (peers[i].sin_family != AF_INET)
            continue;
        const SocketOwnerAnswer answer = answers[i].answered ? answers[i] : ownerFromSocketTables(peers[i], ours);
        own[i] = answer.owner && *answer.owner == user;
    }
    return own;
}

} // namespace platformlibposix
