#pragma once
#include <netinet/in.h>
#include <span>
#include <vector>

namespace platformlibposix {

// Whether each of several connections accepted on one socket of ours (`ours`), each given by its
// descriptor and its peer's address as accept gave them, is this process's user's own: the socket
// at its other end (as identd would tell it) is the user's, and the connection still stands once
// that has been asked (not reset, not closed). The kernel is asked about the lot in one go instead
// of one each, so that a flood of them costs less to refuse. False where it cannot be told.
std::vector<bool> areOwnUsersConnections(std::span<const int> sockets, std::span<const sockaddr_in> peers,
                                         const sockaddr_in& ours);

} // namespace platformlibposix
