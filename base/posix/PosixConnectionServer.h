#pragma once
#include "base/http/ConnectionServer.h"

#include <memory>
#include <netinet/in.h>

class QSocketNotifier;
class QTimer;

namespace platformlibposix {

// A listener on 127.0.0.1 only, served by the event loop of the thread that starts it. It serves
// this process's user alone: a connection from another user's socket (LoopbackPeer) is reset as
// soon as it is accepted. Its accept queue is as deep as the system allows, so that a flood of
// another user's connections does not fill it; each wake-up takes one batch of the queue, whose
// owners the kernel is asked at once, and the event loop serves the connections taken before the
// next, so that the owner's request does not wait behind all that came after it. Each other
// accepted socket becomes a PosixConnection handed to the accept handler. When accepting fails
// for want of descriptors or memory, the handler hears of it, and the listener pauses and tries
// again after a growing back-off instead of spinning on the waiting connection.
class PosixConnectionServer : public cpprestlib::ConnectionServer {
public:
    // Longest pause after failed accepts.
    static constexpr int maxBackOffMilliseconds = 1000;

    // Port 0 lets the system choose.
    explicit PosixConnectionServer(int32_t port);
    ~PosixConnectionServer() override;

    // False when already started or when the socket cannot listen (see getLastError).
    bool start() override;
    void stop() override;
    bool setAcceptHandler(AcceptFunction f, void* context) override;
    std::wstring getAddress() override;

    // The error number of the last failure to listen or accept.
    int getLastError() const { return m_lastError; }

private:
    void onReadable();
    void acceptFailed(int error);
    void resumeAccepting();
    void dispatch(cpplib::TCRefPtr<cpprestlib::Connection> connection);

    int32_t m_port;
    uint16_t m_boundPort = 0;
    int m_descriptor = -1;
    sockaddr_in m_address{};
    AcceptFunction m_accept = nullptr;
    void* m_acceptContext = nullptr;
    int m_lastError = 0;
    int m_backOff = 0;
    int m_dispatching = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_resumeTimer;
};

} // namespace platformlibposix
