/*
 * Scans the kernel's TCP table for the loopback listener at a port and stops at the first match.
 */
#include "base/testing/ListenQueue.h"

#include <cstdio>

namespace kestrintesting {

int waitingConnections(int port)
{
    FILE* table = std::fopen("/proc/net/tcp", "re");
    if (!table)
        return -1;
    // "sl local rem st tx_queue:rx_queue ...": for a listener, rx_queue is its accept queue.
    char line[512];
    int waiting = -1;
    bool header = true;
    while (waiting < 0 && std::fgets(line, sizeof line, table)) {
        unsigned localAddress = 0, localPort = 0, state = 0, transmit = 0, queue = 0;
        if (header) {
            header = false;
            continue;
        }
        // The kernel prints the address word as the machine holds it, so on a little-endian one
        // loopback reads 0100007F; the port is in plain order. Skipped fields do not count toward
        // the 5.
        if (std::sscanf(line, " %*u: %8X:%4X %*8X:%*4X %2X %8X:%8X", &localAddress, &localPort, &state, &transmit,
                        &queue) == 5 &&
            localAddress == 0x0100007F && int(localPort) == port && state == 0x0A)
            waiting = int(queue);
    }
    std::fclose(table);
    return waiting;
}

} // namespace kestrintesting
