#pragma once
#include <sys/types.h>

namespace kestrintesting {

// Another local user (uid and gid 65534) flooding a loopback port with connections: a child that
// drops to that user and opens connections to 127.0.0.1:port as fast as it can, without waiting
// for any to be accepted, holding the newest `held` open and closing older ones, until the object
// goes. Only root can drop to another user: tests skip where the suite does not run as root.
class OtherUserFlood {
public:
    static bool available();

    OtherUserFlood(int port, int held = 512);
    OtherUserFlood(const OtherUserFlood&) = delete;
    OtherUserFlood& operator=(const OtherUserFlood&) = delete;
    ~OtherUserFlood();

    // Waits until the child has started `connections` connections (or has ended); false when it
    // could not become the other user or ended before.
    bool waitStarted(int connections);

private:
    pid_t m_child = -1;
    int m_report = -1;  // one byte per 256 connections started; 'F' when the child failed
    int m_release = -1; // closed to end the child
    long m_started = 0;
    bool m_failed = false;
};

} // namespace kestrintesting
