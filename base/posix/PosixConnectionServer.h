#pragma once
#include "base/http/ConnectionServer.h"

#include <array>
#include <functional>
#include <memory>
#include <netinet/in.h>

class QSocketNotifier;
class QTimer;

namespace platformlibposix {

// A listener on 127.0.0.1 only, served by the event loop of the thread that starts it. It serves
// this process's user alone: a connection from another user's socket, or one no longer connected
// by the time its owner is known (LoopbackPeer), is reset as soon as it is accepted, before a byte
// of it is read. Its accept queue is as deep as the system allows, and each wake-up takes all that
// waits in it before the event loop does anything else, so that a flood of another user's
// connections fills it as little as this thread can help. Each other accepted socket becomes a
// PosixConnection handed to the accept handler. When accepting fails for want of descriptors or
// memory, the handler hears of it, and the listener pauses and tries again after a growing
// back-off instead of spinning on the waiting connection.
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

    // For tests: runs once a batch of connections is accepted and before their owners are asked,
    // so that a test can change what the kernel then answers.
    void setBeforeOwnerLookUpForTesting(std::function<void()> hook) { m_beforeOwnerLookUp = std::move(hook); }

private:
    // Connections taken from the queue at a time; the kernel is asked about their owners in one go.
    static constexpr size_t kAcceptsPerLookUp = 64;

    struct AcceptedBatch {
        std::array<int, kAcceptsPerLookUp> descriptors;
        std::array<sockaddr_in, kAcceptsPerLookUp> peers;
        size_t count = 0;
        bool drained = false; // the queue was empty
        int error = 0;        // accepting failed for want of descriptors or memory
    };

    void onReadable();
    AcceptedBatch acceptBatch();
    void serve(const AcceptedBatch& batch);
    void acceptFailed(int error);
    void resumeAccepting();
    void dispatch(cpplib::TCRefPtr<cpprestlib::Connection> connection);

    int32_t m_port;
    uint16_t m_boundPort = 0;
    int m_descriptor = -1;
    int m_backlog = 0;
    sockaddr_in m_address{};
    AcceptFunction m_accept = nullptr;
    void* m_acceptContext = nullptr;
    int m_lastError = 0;
    int m_backOff = 0;
    int m_dispatching = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    std::unique_ptr<QSocketNotifier> m_notifier;
    std::unique_ptr<QTimer> m_resumeTimer;
    std::function<void()> m_beforeOwnerLookUp;
};

} // namespace platformlibposix
