#include "fillgate/FillgateRequestLine.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>

namespace {

bool waitReadable(int socket, std::chrono::milliseconds wait)
{
    for (;;) {
        pollfd descriptor{socket, POLLIN, 0};
        const int ready = ::poll(&descriptor, 1, static_cast<int>(wait.count()));
        if (ready > 0)
            return true;
        if (ready == 0 || errno != EINTR)
            return false;
    }
}

} // namespace

long readRequestLine(int socket, char (&buffer)[kRequestLineBufferSize], std::chrono::milliseconds wait)
{
    constexpr size_t last = kRequestLineBufferSize - 1;
    size_t position = 0;
    long received = 0;
    for (;;) {
        if (!waitReadable(socket, wait))
            return -1;
        char byte = 0;
        const ssize_t n = ::recv(socket, &byte, 1, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return -1;
        if (byte == '\n') {
            buffer[position] = '\0';
            return received;
        }
        buffer[position] = byte == '\r' ? '\0' : byte;
        ++received;
        if (position < last)
            ++position;
    }
}
