#pragma once
#include "base/testing/OtherUserProcess.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kestrintesting {

// Another local user's requests left in a listener's queue: a child (OtherUserProcess) that opens
// `count` connections to 127.0.0.1:port, sends the bytes on each and tells the ports it connected
// from; when asked, it closes them all with a reset. Their ports are then free for anyone to
// connect from, while the server's ends of the connections still hold the requests.
class OtherUserAbandonedRequests {
public:
    static constexpr int mostConnections = 64;

    static bool available() { return OtherUserProcess::available(); }

    OtherUserAbandonedRequests(int port, const std::string& bytes, int count);

    // The local ports of the connections once each is established and has sent the bytes; empty
    // when the child could not, or took longer than the limit.
    std::vector<uint16_t> ports(int timeoutMilliseconds = 30000);
    // Resets every connection; true once the child has closed them all.
    bool reset(int timeoutMilliseconds = 30000);

private:
    struct Request {
        int port;
        int count;
        std::string bytes;
    };

    static void run(const void* request, int report, int control);
    bool readReport(void* buffer, size_t size, int timeoutMilliseconds);

    // Made before the child, which works on its copy.
    const Request m_request;
    // The child reports 'C' and the ports (or 'F'), then 'R' once it has reset them.
    OtherUserProcess m_process;
};

// This process's own connection to 127.0.0.1:port from the local port given (one a reset freed),
// blocking, or -1 with errno: EADDRINUSE or EADDRNOTAVAIL when another socket of the computer took
// the port first.
int connectFromPort(uint16_t localPort, int port);

} // namespace kestrintesting
