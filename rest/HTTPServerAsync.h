#pragma once
#include "base/ByteBuffer.h"
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"
#include "base/http/Connection.h"
#include "base/http/ConnectionServer.h"
#include "base/http/HTTPRequest.h"
#include "base/http/HTTPResponse.h"

#include <chrono>
#include <cstdint>
#include <list>
#include <memory>
#include <string>

class QTimer;

namespace cpprestlib {

// A small HTTP/1.0 server on the event loop of the thread that owns it: the loopback listener of
// the interactive sign-ins. It reads the request line and headers only, hands each request to the
// handler, answers one request per connection and closes it after the answer. It must be held
// through a TCRefPtr: it passes references to itself to the handler.
// Any local process may connect, so no client can hold it: a request is at most maxHeaderBytes,
// a connection whose request is not complete within the request time-out is closed, and past
// maxConnections open connections a new one is closed as soon as it is accepted.
class HTTPServerAsync : public cpplib::CRefCount {
public:
    // True when the handler has taken the request and will answer it (sendResponse or
    // sendErrorResponse), at once or later on this thread. Empty request and connection
    // references report a failed accept.
    using RequestHandler = bool (*)(cpplib::TCRefPtr<HTTPServerAsync> server, cpplib::TCRefPtr<HTTPRequest> request,
                                    cpplib::TCRefPtr<Connection> connection, void* context);
    using DoneFunction = void (*)(void* context);

    // Longest request or header line (without its CR LF), and most header lines, that are read;
    // past either the request gets 400.
    static constexpr size_t maxLineLength = 8192;
    static constexpr size_t maxHeaderLines = 100;
    // Most bytes of the request line and headers together; past it the request gets 400.
    static constexpr size_t maxHeaderBytes = 64 * 1024;
    static constexpr size_t maxConnections = 64;
    static constexpr int defaultRequestTimeoutMilliseconds = 10000;

    explicit HTTPServerAsync(cpplib::TCRefPtr<ConnectionServer> connectionServer);
    ~HTTPServerAsync() override;

    bool start();
    // "http://" + the listener's address + "/".
    cpplib::TCRefPtr<HTTPUrl> getUrl();
    bool setRequestHandler(RequestHandler f, void* context);
    // Writes the status line, the response's headers in name order, an empty line and the body,
    // then closes the connection and calls done. False when the connection is not one of this
    // server's or is already being answered, or when the write cannot start.
    bool sendResponse(cpplib::TCRefPtr<Connection> connection, cpplib::TCRefPtr<HTTPResponse> response,
                      const ByteBuffer& body, DoneFunction done, void* context);
    // The short error page with the status and reason.
    bool sendErrorResponse(cpplib::TCRefPtr<Connection> connection, cpplib::TCRefPtr<HTTPRequest> request,
                           uint32_t status, const wchar_t* reason);
    // Closes every open connection and stops listening.
    void stop();
    // The time a connection has from its accept to a complete request.
    void setRequestTimeout(int milliseconds);

private:
    struct Record;

    static void onAccept(cpplib::TCRefPtr<Connection> connection, void* context);
    static void onLine(const uint8_t* bytes, size_t length, void* context);
    static void onHeadWritten(size_t sent, void* context);
    static void onBodyWritten(size_t sent, void* context);

    void accept(cpplib::TCRefPtr<Connection> connection);
    void readNextLine(Record* record);
    void takeLine(Record* record, const uint8_t* bytes, size_t length);
    void readRequestLine(Record* record, const std::string& line);
    void readHeaderLine(Record* record, const std::string& line);
    void dispatch(Record* record);
    void complete(Record* record);
    bool owns(const Record* record) const;
    Record* find(const Connection* connection) const;
    void closeExpired();

    cpplib::TCRefPtr<ConnectionServer> m_connectionServer;
    RequestHandler m_handler = nullptr;
    void* m_handlerContext = nullptr;
    std::list<std::unique_ptr<Record>> m_records;
    std::chrono::milliseconds m_requestTimeout{defaultRequestTimeoutMilliseconds};
    // Looks for connections past their time while any request is being read.
    std::unique_ptr<QTimer> m_expiryTimer;
};

} // namespace cpprestlib
