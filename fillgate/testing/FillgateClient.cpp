/*
 * Gives tests a bare TCP connection to the loopback server, so that they control each byte sent
 * and see each byte received. Both reading calls gather pieces through receiveSome until their own
 * end condition, under one deadline fixed at the start, so a slow trickle of bytes does not extend
 * the limit. A socket of -1 means no connection: sending then does nothing and reading returns an
 * empty string. The free functions build the request text and the answer that tests compare byte
 * for byte.
 */
#include "FillgateClient.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fillgatetesting {

FillgateClient::FillgateClient(int port)
{
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // A failure is not thrown: the socket goes back to -1 and connected() tells the caller.
    if (::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        close();
}

FillgateClient::~FillgateClient() { close(); }

void FillgateClient::close()
{
    if (m_socket >= 0)
        ::close(m_socket);
    // Makes a second close, such as the destructor's after an explicit one, do nothing.
    m_socket = -1;
}

void FillgateClient::send(const std::string& bytes)
{
    size_t sent = 0;
    while (m_socket >= 0 && sent < bytes.size()) {
        // The kernel may take just part of the bytes, so the loop goes on from there. MSG_NOSIGNAL
        // turns writing to a closed connection into an error instead of a SIGPIPE that would end
        // the test process.
        const ssize_t n = ::send(m_socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

bool FillgateClient::receiveSome(std::string& into, std::chrono::steady_clock::time_point deadline)
{
    // Rounded down to whole milliseconds, so less than one left counts as expired.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd descriptor{m_socket, POLLIN, 0};
    if (m_socket < 0 || left.count() <= 0 || ::poll(&descriptor, 1, int(left.count())) <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(m_socket, buffer, sizeof buffer, 0);
    // 0 is the peer's orderly close and -1 an error such as a reset; both count as closed. A
    // timeout returns earlier and leaves the flag alone.
    if (n <= 0) {
        m_closedByPeer = true;
        return false;
    }
    into.append(buffer, size_t(n));
    return true;
}

void FillgateClient::closeWriting()
{
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_WR);
}

std::string FillgateClient::readAnswer(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string answer;
    while (receiveSome(answer, deadline)) {
        const size_t headerEnd = answer.find("\r\n\r\n");
        if (headerEnd == std::string::npos)
            continue;
        const size_t field = answer.find("Content-Length: ");
        // A match past the header's end belongs to the body. Without a length the loop reads on
        // until the close or the deadline.
        if (field == std::string::npos || field > headerEnd)
            continue;
        // 16 is the length of "Content-Length: "; stoul stops at the CR. With the header's end
        // found at 100 and a length of 5, the answer is complete at 109 bytes, 4 of them the empty
        // line's.
        const size_t length = std::stoul(answer.substr(field + 16));
        if (answer.size() >= headerEnd + 4 + length)
            break;
    }
    return answer;
}

std::string FillgateClient::readUntilClosed(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string answer;
    while (receiveSome(answer, deadline)) {
    }
    return answer;
}

std::string requestHead(int port, const std::string& requestLine, const std::string& otherHeaders)
{
    return requestLine + "\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n" + otherHeaders + "\r\n";
}

std::string request(int port, const std::string& requestLine, const std::string& otherHeaders)
{
    FillgateClient client(port);
    client.send(requestHead(port, requestLine, otherHeaders));
    return client.readAnswer();
}

std::string expectedAnswer(const std::string& contentType, const std::string& cacheControl, const std::string& body)
{
    // Order and spelling of the header lines count, since tests compare the whole text.
    return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\nContent-Type: " + contentType +
           "; charset=UTF-8\r\nCache-Control: " + cacheControl + "\r\n\r\n" + body;
}

} // namespace fillgatetesting
