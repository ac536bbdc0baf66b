#pragma once
#include "base/testing/OtherUserProcess.h"

namespace kestrintesting {

// Another local user flooding a loopback port with connections: a child (OtherUserProcess) that
// opens connections to 127.0.0.1:port as fast as it can, without waiting for any to be accepted,
// holding the newest `held` open and closing older ones, until the object goes.
class OtherUserFlood {
public:
    static bool available() { return OtherUserProcess::available(); }

    explicit OtherUserFlood(int port, int held = 512);

    // Waits until the child has started `connections` connections (or has ended); false when it
    // could not become the other user or ended before.
    bool waitStarted(int connections);

    // The connections the child has started so far, to the nearest 256 below (call it at least
    // every few seconds: the child's reports are dropped while the pipe is full).
    long connectionsSoFar();

private:
    // Counts the reports in what was read; false on the child's failure report.
    bool count(const char* reports, ssize_t length);

    struct Target {
        int port;
        int held;
    };

    static void run(const void* target, int report, int control);

    // Made before the child, which works on its copy.
    const Target m_target;
    // The child reports one byte per 256 connections started.
    OtherUserProcess m_process;
    long m_started = 0;
    bool m_failed = false;
};

} // namespace kestrintesting
