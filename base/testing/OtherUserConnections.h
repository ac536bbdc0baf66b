#pragma once
#include "base/testing/OtherUserProcess.h"

namespace kestrintesting {

// Another local user's connections to a loopback port, opened when asked and held open until the
// object goes: a child (OtherUserProcess) that connects as told. Unlike a flood it leaves a known
// number of connections waiting in a listener's queue while the server is not accepting.
class OtherUserConnections {
public:
    static bool available() { return OtherUserProcess::available(); }
    // Whether this system lets `count` connections wait in one listener's queue and lets the child
    // hold them all: net.core.somaxconn and the descriptor limit.
    static bool canKeepWaiting(int count);

    explicit OtherUserConnections(int port);

    // Opens `count` more connections, each one established (waiting in the listener's queue at
    // least) before this returns; false when the child could not, or took longer than the limit.
    bool open(int count, int timeoutMilliseconds = 30000);

private:
    static void run(const void* port, int report, int control);

    // Made before the child, which works on its copy.
    const int m_port;
    // The child reads each count from the control socket and reports 'C' once they are open.
    OtherUserProcess m_process;
};

} // namespace kestrintesting
