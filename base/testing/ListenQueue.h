#pragma once

namespace kestrintesting {

// How many connections wait in the accept queue of the socket listening on 127.0.0.1 at the
// port, established and not yet accepted, as the kernel's socket table says; -1 when no such
// socket listens.
int waitingConnections(int port);

} // namespace kestrintesting
