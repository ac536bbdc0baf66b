#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "base/http/Connection.h"

#include <cstdint>
#include <string>

namespace cpprestlib {

// A listening TCP socket served by the event loop of the thread that started it.
class ConnectionServer : public cpplib::CRefCount {
public:
    // Called for each accepted connection; an empty reference reports a failed accept.
    using AcceptFunction = void (*)(cpplib::TCRefPtr<Connection> connection, void* context);

    virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool setAcceptHandler(AcceptFunction f, void* context) = 0;
    // Host and port ("127.0.0.1:8080"); empty while not listening.
    virtual std::wstring getAddress() = 0;
};

// The platform's listener on 127.0.0.1 only, for this process's user alone; port 0 lets the
// system choose a free port.
cpplib::TCRefPtr<ConnectionServer> createConnectionServer(int32_t port);

// Whether one of this process's own sockets listens on 127.0.0.1 at the port (and not, say, a
// socket of another program that took the port over); true where the system cannot tell.
bool isListeningOnLoopback(uint16_t port);

} // namespace cpprestlib
