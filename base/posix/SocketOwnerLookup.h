#pragma once
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/types.h>
#include <vector>

namespace platformlibposix {

// What the kernel says of the owner of the live TCP socket whose own address is `socketAddress`
// and whose peer is `peerAddress`. A socket its process has closed, or a connection in
// TIME_WAIT, belongs to nobody. So does a socket that is not connected (still connecting,
// listening, closing after our end did): only a connected one can be the other end of a
// connection we hold, and a socket that has just taken over the address pair of a connection reset
// while it waited to be accepted is still connecting.
struct SocketOwnerAnswer {
    bool answered = false; // false: this way of asking is not available here
    std::optional<uid_t> owner;
};

// Whether a socket in this state (TCP_ESTABLISHED …) is connected: established, or established
// and closing its own sending side (FIN_WAIT1, FIN_WAIT2).
bool isConnectedState(int state);

// Asks the socket diagnostics of the kernel (netlink, as `ss` does): one exact look-up.
SocketOwnerAnswer ownerFromSocketDiag(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress);
// The same for several sockets whose peer is one socket, asked in one message; the answers in order.
std::vector<SocketOwnerAnswer> ownersFromSocketDiag(std::span<const sockaddr_in> socketAddresses,
                                                    const sockaddr_in& peerAddress);

// Reads /proc/net/tcp, and /proc/net/tcp6 for an IPv6 socket speaking IPv4: the whole table.
SocketOwnerAnswer ownerFromSocketTables(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress);

// Whether one of this process's own sockets listens on 127.0.0.1 at the port (from the tables;
// true where they cannot be read).
bool isListeningHereOnLoopback(uint16_t port);

} // namespace platformlibposix
