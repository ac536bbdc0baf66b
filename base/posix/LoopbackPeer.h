#pragma once
#include <cstdint>
#include <optional>
#include <sys/types.h>

namespace platformlibposix {

// The owner of the socket at the other end of an accepted loopback TCP connection, as the kernel
// lists it in /proc/net/tcp (or tcp6, for an IPv6 socket speaking IPv4): the entry whose local
// address is our peer's and whose remote address is ours. None when no live socket is found, for
// instance when the peer has closed it already (a closed socket belongs to nobody).
std::optional<uid_t> loopbackPeerOwner(int socket);

// Whether the peer's socket belongs to this process's user; false when it cannot be told.
bool isOwnUsersLoopbackPeer(int socket);

// Whether one of this process's own sockets listens on 127.0.0.1 at the port.
bool isListeningHereOnLoopback(uint16_t port);

} // namespace platformlibposix
