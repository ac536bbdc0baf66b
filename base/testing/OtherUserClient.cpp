/*
 * Runs one TCP exchange in a forked child and gathers the outcome in the parent without blocking
 * it. The child reports a status byte, sends the request and copies what the server answers into
 * the report pipe; its exit closes the pipe, which is how the parent learns that the exchange is
 * over. done() drains the pipe and waitDone() repeats it until a deadline.
 */
#include "base/testing/OtherUserClient.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kestrintesting {

namespace {

// The longest the child waits for the server, should the test forget it.
constexpr int kChildPatienceMilliseconds = 60000;

} // namespace

void OtherUserClient::run(const void* argument, int report, int control)
{
    const auto& request = *static_cast<const Request*>(argument);
    const int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const sockaddr_in address = otheruser::loopback(request.port);
    if (socket < 0 || ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        otheruser::writeAll(report, &OtherUserProcess::failed, 1);
        ::_exit(1);
    }
    otheruser::writeAll(report, "C", 1);
    for (size_t sent = 0; sent < request.bytes.size();) {
        const ssize_t n = ::send(socket, request.bytes.data() + sent, request.bytes.size() - sent, MSG_NOSIGNAL);
        // A failed send still goes on to the receive loop, so an answer the server gave early is
        // collected.
        if (n <= 0)
            break;
        sent += size_t(n);
    }
    char buffer[4096];
    for (;;) {
        pollfd waiting[2] = {{socket, POLLIN, 0}, {control, POLLIN, 0}};
        // The limit starts again with each piece received. Any event on the control socket, such
        // as the hangup when the parent closes it, ends the child.
        if (::poll(waiting, 2, kChildPatienceMilliseconds) <= 0 || waiting[1].revents != 0)
            break;
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0)
            break;
        otheruser::writeAll(report, buffer, size_t(n));
    }
    ::_exit(0);
}

OtherUserClient::OtherUserClient(int port, const std::string& bytes)
    : m_request{port, bytes}, m_process(&OtherUserClient::run, &m_request)
{
    if (!m_process.started()) {
        // With no child there is nothing to read: done() returns true at once and connected()
        // stays false.
        m_done = true;
        return;
    }
    ::fcntl(m_process.report(), F_SETFL, ::fcntl(m_process.report(), F_GETFL) | O_NONBLOCK);
}

bool OtherUserClient::done()
{
    char buffer[4096];
    while (!m_done) {
        const ssize_t n = ::read(m_process.report(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            break;
        if (n <= 0) {
            m_done = true;
            break;
        }
        size_t start = 0;
        // Only the first byte of the whole stream is the status, whichever call reads it. A first
        // read of "CHTTP" sets m_connected and appends "HTTP".
        if (!m_statusRead) {
            m_statusRead = true;
            m_connected = buffer[0] == 'C';
            start = 1;
        }
        m_received.append(buffer + start, size_t(n) - start);
    }
    return m_done;
}

bool OtherUserClient::waitDone(int timeoutMilliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMilliseconds);
    while (!done()) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        // The result is not needed: after data, a timeout or a signal, the loop asks done() and
        // the clock again.
        pollfd waiting{m_process.report(), POLLIN, 0};
        ::poll(&waiting, 1, int(left));
    }
    return true;
}

} // namespace kestrintesting
