#include "fillgate/FillgateServer.h"

#include "fillgate/FillgateRequestLine.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace {

constexpr int listenBacklog = 10;

// One whole buffer with as many sends as it takes; a peer that has gone never raises SIGPIPE.
void sendAll(int socket, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(socket, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        sent += size_t(n);
    }
}

} // namespace

FillgateServer::FillgateServer(Options options)
    : m_options(std::move(options)), m_loginInfos(m_options.clock, m_options.ids),
      m_responder(m_loginInfos, m_options.resourceRoot)
{}

FillgateServer::~FillgateServer()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        for (int socket : m_connections)
            ::shutdown(socket, SHUT_RDWR);
    }
    m_changed.notify_all();
    if (m_listenThread.joinable()) {
        {
            // Wakes the blocked accept; the listening thread then closes the socket.
            std::lock_guard lock(m_mutex);
            if (m_listenSocket >= 0)
                ::shutdown(m_listenSocket, SHUT_RDWR);
        }
        m_listenThread.join();
    }
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return m_connections.empty(); });
}

bool FillgateServer::start()
{
    if (!m_responder.isValid() || m_listenThread.joinable())
        return false;
    m_listenSocket = bindFirstFreePort();
    if (m_listenSocket < 0)
        return false;
    try {
        m_listenThread = std::thread(&FillgateServer::listenThread, this);
    } catch (const std::system_error&) {
        ::close(m_listenSocket);
        m_listenSocket = -1;
        m_port = 0;
        return false;
    }
    return true;
}

int FillgateServer::bindFirstFreePort()
{
    for (uint16_t port : m_options.ports) {
        const int listenSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (listenSocket < 0)
            continue;
        const int on = 1;
        ::setsockopt(listenSocket, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        // Loopback only: a record must never be reachable from another host.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(listenSocket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(listenSocket, listenBacklog) == 0 &&
            ::getsockname(listenSocket, reinterpret_cast<sockaddr*>(&address), &length) == 0 && address.sin_port != 0) {
            m_port = ntohs(address.sin_port);
            return listenSocket;
        }
        ::close(listenSocket);
    }
    return -1;
}

void FillgateServer::listenThread()
{
    for (;;) {
        const int socket = ::accept4(m_listenSocket, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket >= 0) {
            acceptSocketCompleted(socket);
            continue;
        }
        // A signal or a peer that gave up before the accept is no failure of the listener.
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        break;
    }
    std::lock_guard lock(m_mutex);
    ::close(m_listenSocket);
    m_listenSocket = -1;
}

void FillgateServer::acceptSocketCompleted(int socket)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
        ::close(socket);
        return;
    }
    m_connections.insert(socket);
    try {
        std::thread(&FillgateServer::communicateThread, this, socket).detach();
    } catch (const std::system_error&) {
        m_connections.erase(socket);
        ::close(socket);
    }
}

void FillgateServer::communicateThread(int socket)
{
    // The header and the body are two sends: without this the body waits for the peer's
    // delayed acknowledgement of the header.
    const int on = 1;
    ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    char buffer[kRequestLineBufferSize];
    const long received = readRequestLine(socket, buffer, m_options.readTimeout);
    if (received > 0) {
        buffer[kRequestLineBufferSize - 1] = '\0';
        sendAnswer(socket, m_responder.answer(buffer));
        std::unique_lock lock(m_mutex);
        m_changed.wait_for(lock, pauseBeforeClose, [this] { return m_stopping; });
    }
    closeConnection(socket);
}

void FillgateServer::sendAnswer(int socket, const FillgateAnswer& answer)
{
    sendAll(socket, answer.header());
    sendAll(socket, answer.body);
}

void FillgateServer::closeConnection(int socket)
{
    // Under the lock, so that the destructor never shuts down a number already reused.
    std::lock_guard lock(m_mutex);
    ::close(socket);
    m_connections.erase(socket);
    m_changed.notify_all();
}
