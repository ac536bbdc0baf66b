#include "base/posix/PosixConnectionServer.h"

#include "base/posix/LoopbackPeer.h"
#include "base/posix/PosixConnection.h"
#include "base/posix/SocketOwnerLookup.h"

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace platformlibposix {

using cpplib::TCRefPtr;

namespace {

constexpr int kFirstBackOffMilliseconds = 50;

// The deepest accept queue the system allows: a flood of another user's connections must not fill
// it, or the owner's connection waits for the kernel to retry its handshake (a second, then more).
int largestBacklog()
{
    int limit = 0;
    if (FILE* file = std::fopen("/proc/sys/net/core/somaxconn", "re")) {
        if (std::fscanf(file, "%d", &limit) != 1)
            limit = 0;
        std::fclose(file);
    }
    return limit > 0 ? limit : SOMAXCONN;
}

// Failures of one connection that leave the listener as it was: the next accept may work.
bool failsOnlyThisConnection(int error)
{
    switch (error) {
    case EINTR:
    case ECONNABORTED:
    case EPROTO:
    case ENETDOWN:
    case ENOPROTOOPT:
    case EHOSTDOWN:
    case ENONET:
    case EHOSTUNREACH:
    case ENETUNREACH:
    case EPERM: return true;
    default: return false;
    }
}

// Deletes an object now, or once the event loop returns when it is busy in one of its signals.
template <class Object>
void dispose(std::unique_ptr<Object>& object, bool later)
{
    if (!object)
        return;
    if (later)
        object.release()->deleteLater();
    else
        object.reset();
}

// Closed with a reset: no closing handshake to run, and no connection left lingering on either side.
void refuse(int descriptor)
{
    const linger reset{1, 0};
    ::setsockopt(descriptor, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(descriptor);
}

} // namespace

PosixConnectionServer::PosixConnectionServer(int32_t port) : m_port(port) {}

PosixConnectionServer::~PosixConnectionServer() { stop(); }

bool PosixConnectionServer::start()
{
    if (m_descriptor >= 0)
        return false;
    if (m_port < 0 || m_port > 65535) {
        m_lastError = EINVAL;
        return false;
    }
    int descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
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
    socklen_t length = sizeof address;
    const int backlog = largestBacklog();
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(descriptor, backlog) != 0 ||
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        m_lastError = errno;
        ::close(descriptor);
        return false;
    }
    m_descriptor = descriptor;
    m_backlog = backlog;
    m_address = address;
    m_boundPort = ntohs(address.sin_port);
    m_backOff = 0;
    m_notifier = std::make_unique<QSocketNotifier>(m_descriptor, QSocketNotifier::Read);
    m_notifier->setEnabled(true);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { onReadable(); });
    m_resumeTimer = std::make_unique<QTimer>();
    m_resumeTimer->setSingleShot(true);
    QObject::connect(m_resumeTimer.get(), &QTimer::timeout, [this] { resumeAccepting(); });
    return true;
}

void PosixConnectionServer::stop()
{
    if (m_descriptor < 0)
        return;
    // Stopped from inside one of its own notifications: the notifier and timer go once that returns.
    if (m_resumeTimer)
        m_resumeTimer->stop();
    if (m_notifier)
        m_notifier->setEnabled(false);
    dispose(m_notifier, m_dispatching > 0);
    dispose(m_resumeTimer, m_dispatching > 0);
    ::close(m_descriptor);
    m_descriptor = -1;
}

bool PosixConnectionServer::setAcceptHandler(AcceptFunction f, void* context)
{
    m_accept = f;
    m_acceptContext = context;
    return true;
}

std::wstring PosixConnectionServer::getAddress()
{
    if (m_descriptor < 0)
        return {};
    return L"127.0.0.1:" + std::to_wstring(m_boundPort);
}

// The whole queue at each wake-up, before anything else runs on this thread. While other work
// runs (the connections taken, the rest of the program), a flood refills the queue, and a full
// queue drops the owner's handshake, which the kernel retries only a second later; a request
// taken waits only for the rest of the queue to be refused, which costs little. A batch at a time,
// each batch's owners asked of the kernel at once; at most a backlog's worth, so that a flood
// that never ends cannot hold the thread: the listener, still readable, wakes again at once.
void PosixConnectionServer::onReadable()
{
    std::weak_ptr<int> alive = m_alive;
    for (int taken = 0; taken < m_backlog;) {
        AcceptedBatch batch = acceptBatch();
        taken += int(batch.count);
        if (batch.count > 0)
            m_backOff = 0;
        serve(batch);
        // The handler may have stopped the server or dropped it.
        if (alive.expired() || m_descriptor < 0)
            return;
        if (batch.error != 0)
            return acceptFailed(batch.error);
        if (batch.drained)
            return;
    }
}

PosixConnectionServer::AcceptedBatch PosixConnectionServer::acceptBatch()
{
    AcceptedBatch batch;
    for (size_t attempt = 0; attempt < kAcceptsPerLookUp && batch.count < kAcceptsPerLookUp; ++attempt) {
        socklen_t peerLength = sizeof batch.peers[batch.count];
        const int descriptor = ::accept4(m_descriptor, reinterpret_cast<sockaddr*>(&batch.peers[batch.count]),
                                         &peerLength, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (descriptor >= 0) {
            batch.descriptors[batch.count++] = descriptor;
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            batch.drained = true;
            break;
        }
        if (failsOnlyThisConnection(errno))
            continue;
        batch.error = errno;
        break;
    }
    return batch;
}

// Another user's connection, and one no longer connected, is reset before it can say anything.
// The addresses come from the accept and the bind.
void PosixConnectionServer::serve(const AcceptedBatch& batch)
{
    if (m_beforeOwnerLookUp)
        m_beforeOwnerLookUp();
    const std::vector<bool> own =
        areOwnUsersConnections({batch.descriptors.data(), batch.count}, {batch.peers.data(), batch.count}, m_address);
    std::weak_ptr<int> alive = m_alive;
    for (size_t i = 0; i < batch.count; ++i) {
        // The handler may have stopped the server or dropped it: the rest are closed unserved.
        if (!own[i] || alive.expired() || m_descriptor < 0) {
            refuse(batch.descriptors[i]);
            continue;
        }
        TCRefPtr<PosixConnection> connection(new PosixConnection(batch.descriptors[i]));
        if (m_accept)
            dispatch(connection); // otherwise it closes as its last reference goes
    }
}

// Out of descriptors or memory: the waiting connection stays readable, so the listener rests
// until some may have been freed, then tries again.
void PosixConnectionServer::acceptFailed(int error)
{
    m_lastError = error;
    m_backOff = std::min(m_backOff ? m_backOff * 2 : kFirstBackOffMilliseconds, maxBackOffMilliseconds);
    m_notifier->setEnabled(false);
    m_resumeTimer->start(m_backOff);
    if (m_accept)
        dispatch(nullptr);
}

void PosixConnectionServer::resumeAccepting()
{
    if (m_descriptor >= 0 && m_notifier)
        m_notifier->setEnabled(true);
}

// The handler may stop the server or drop the last reference to it.
void PosixConnectionServer::dispatch(TCRefPtr<cpprestlib::Connection> connection)
{
    std::weak_ptr<int> alive = m_alive;
    ++m_dispatching;
    m_accept(std::move(connection), m_acceptContext);
    if (!alive.expired())
        --m_dispatching;
}

} // namespace platformlibposix

cpplib::TCRefPtr<cpprestlib::ConnectionServer> cpprestlib::createConnectionServer(int32_t port)
{
    return cpplib::TCRefPtr<ConnectionServer>(new platformlibposix::PosixConnectionServer(port));
}

bool cpprestlib::isListeningOnLoopback(uint16_t port) { return platformlibposix::isListeningHereOnLoopback(port); }
