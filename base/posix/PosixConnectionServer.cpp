#include "base/posix/PosixConnectionServer.h"

#include "base/posix/PosixConnection.h"

#include <QTcpServer>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platformlibposix {

using cpplib::TCRefPtr;

// Hands each accepted descriptor to the server instead of wrapping it in a QTcpSocket.
class PosixConnectionServer::Listener : public QTcpServer {
public:
    explicit Listener(PosixConnectionServer* server) : m_server(server)
    {
        connect(this, &QTcpServer::acceptError, [this] { m_server->acceptFailed(); });
    }

protected:
    void incomingConnection(qintptr descriptor) override { m_server->accept(static_cast<int>(descriptor)); }

private:
    PosixConnectionServer* m_server;
};

PosixConnectionServer::PosixConnectionServer(int32_t port) : m_port(port) {}

PosixConnectionServer::~PosixConnectionServer() { stop(); }

bool PosixConnectionServer::start()
{
    if (m_listener) return false;
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) {
        m_lastError = errno;
        return false;
    }
    int on = 1;
    ::setsockopt(descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (m_port < 0 || m_port > 65535 || ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(descriptor, 128) != 0) {
        m_lastError = m_port < 0 || m_port > 65535 ? EINVAL : errno;
        ::close(descriptor);
        return false;
    }
    auto listener = std::make_unique<Listener>(this);
    if (!listener->setSocketDescriptor(descriptor)) {
        m_lastError = EBADF;
        ::close(descriptor);
        return false;
    }
    m_listener = std::move(listener);
    return true;
}

void PosixConnectionServer::stop()
{
    if (!m_listener) return;
    m_listener->close();
    // Stopped from inside one of its own notifications: the listener goes once that returns.
    if (m_dispatching)
        m_listener.release()->deleteLater();
    else
        m_listener.reset();
}

bool PosixConnectionServer::setAcceptHandler(AcceptFunction f, void* context)
{
    m_accept = f;
    m_acceptContext = context;
    return true;
}

std::wstring PosixConnectionServer::getAddress()
{
    if (!m_listener || !m_listener->isListening()) return {};
    return L"127.0.0.1:" + std::to_wstring(m_listener->serverPort());
}

void PosixConnectionServer::accept(int descriptor)
{
    TCRefPtr<PosixConnection> connection(new PosixConnection(descriptor));
    if (m_accept) dispatch(connection); // otherwise it closes as its last reference goes
}

void PosixConnectionServer::acceptFailed()
{
    if (m_accept) dispatch(nullptr);
}

// The handler may stop the server or drop the last reference to it.
void PosixConnectionServer::dispatch(TCRefPtr<cpprestlib::Connection> connection)
{
    std::weak_ptr<int> alive = m_alive;
    ++m_dispatching;
    m_accept(std::move(connection), m_acceptContext);
    if (!alive.expired()) --m_dispatching;
}

} // namespace platformlibposix

cpplib::TCRefPtr<cpprestlib::ConnectionServer> cpprestlib::createConnectionServer(int32_t port)
{
    return cpplib::TCRefPtr<ConnectionServer>(new platformlibposix::PosixConnectionServer(port));
}
