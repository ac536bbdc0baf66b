#pragma once
#include "base/http/ConnectionServer.h"

#include <memory>

class QTcpServer;

namespace platformlibposix {

// A listener on 127.0.0.1 only, served by the event loop of the thread that starts it. Each
// accepted socket becomes a PosixConnection handed to the accept handler.
class PosixConnectionServer : public cpprestlib::ConnectionServer {
public:
    // Port 0 lets the system choose.
    explicit PosixConnectionServer(int32_t port);
    ~PosixConnectionServer() override;

    // False when already started or when the socket cannot listen (see getLastError).
    bool start() override;
    void stop() override;
    bool setAcceptHandler(AcceptFunction f, void* context) override;
    std::wstring getAddress() override;

    // The error number of the last failure to listen.
    int getLastError() const { return m_lastError; }

private:
    class Listener;

    void accept(int descriptor);
    void acceptFailed();
    void dispatch(cpplib::TCRefPtr<cpprestlib::Connection> connection);

    int32_t m_port;
    AcceptFunction m_accept = nullptr;
    void* m_acceptContext = nullptr;
    int m_lastError = 0;
    int m_dispatching = 0;
    std::shared_ptr<int> m_alive = std::make_shared<int>();
    std::unique_ptr<QTcpServer> m_listener;
};

} // namespace platformlibposix
