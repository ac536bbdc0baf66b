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
// where those cannot be asked. None when no live end of a connection is found there, for instance
// when the peer has closed it already (a closed socket belongs to nobody).
std::optional<uid_t> loopbackPeerOwner(int socket);

// Whether an accepted connection is this process's user's own: its peer's socket is the user's,
// and the connection still stands once that has been asked (not reset). False when it
// cannot be told.
bool isOwnUsersLoopbackPeer(int socket);

// The same for several connections accepted on one socket of ours (`ours`), each given by its
// descriptor and its peer's address as accept gave them; the kernel is asked about the lot in one
// go instead of one each, so that a flood of them costs less to refuse.
std::vector<bool> areOwnUsersConnections(std::span<const int> sockets, std::span<const sockaddr_in> peers,
                                         const sockaddr_in& ours);

} // namespace platformlibposix
