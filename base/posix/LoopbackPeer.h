#pragma once
#include <cstdint>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/types.h>
#include <vector>

namespace platformlibposix {

// The owner of the socket at the other end of an accepted loopback TCP connection (IPv4), as
// identd would tell it: the kernel's entry of the socket whose own address is our peer's and
// whose peer is us, asked through the socket diagnostics, or read from /proc/net/tcp and tcp6
// where those cannot be asked. None when no live socket is found, for instance when the peer has
// closed it already (a closed socket belongs to nobody).
std::optional<uid_t> loopbackPeerOwner(int socket);

// The same for a connection whose two addresses are known already (from accept and bind).
std::optional<uid_t> loopbackPeerOwner(const sockaddr_in& peer, const sockaddr_in& ours);

// Whether the peer's socket belongs to this process's user; false when it cannot be told.
bool isOwnUsersLoopbackPeer(int socket);
bool isOwnUsersLoopbackPeer(const sockaddr_in& peer, const sockaddr_in& ours);

// The same for several peers of one socket of ours, asked of the kernel in one go: one question
// for the lot instead of one each, so that a flood of them costs less to refuse.
std::vector<bool> areOwnUsersLoopbackPeers(std::span<const sockaddr_in> peers, const sockaddr_in& ours);

} // namespace platformlibposix
