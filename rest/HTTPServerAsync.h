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
// the interactive sign-ins and of Fillgate. It reads the request line and headers only, hands each
// request to the handler, answers one request per connection and closes it after the answer. It
// must be held through a TCRefPtr: it passes references to itself to the handler.
// It serves this user's processes alone (the platform's listener closes any other user's
// connection at once) and only requests that name it as 127.0.0.1 or localhost at its port in
// "Host". No local process can hold it: a request is at most maxHeaderBytes, a connection is
// closed unanswered when its request is not complete within the request time-out or no line
// (nor 1 KiB of one) came for the idle time-out, and with maxConnections open the idlest connection still reading
// its request makes room for a new one.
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
    static constexpr int defaultIdleTimeoutMilliseconds = 5000;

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
    // The same with a head the caller wrote (status line, headers and the empty line).
    bool sendRawResponse(cpplib::TCRefPtr<Connection> connection, const ByteBuffer& head, const ByteBuffer& body,
                         DoneFunction done, void* context);
    // The short error page with the status and reason.
    bool sendErrorResponse(cpplib::TCRefPtr<Connection> connection, cpplib::TCRefPtr<HTTPRequest> request,
                           uint32_t status, const wchar_t* reason);
    // The request line of the connection's request as it arrived, without its CR LF.
    std::string requestLine(const cpplib::TCRefPtr<Connection>& connection) const;
    // Closes every open connection and stops listening.
    void stop();
    // The time a connection has from its accept to a complete request, and from the start of its
    // answer to the end of writing it.
    void setRequestTimeout(int milliseconds);
    // The longest a connection may send no line (nor 1 KiB of one) while its request is read.
    void setIdleTimeout(int milliseconds);
    // After an answer the connection stays open this long (or until the peer closes), so that the
    // peer reads all of it before the close; 0, the default, closes at once.
    void setLingerAfterAnswer(int milliseconds);
    // Refuses (403) requests that carry a web page's "Origin" (see isAllowedOrigin).
    void setRefuseWebOrigins(bool refuse) { m_refuseWebOrigins = refuse; }

private:
    struct Record;

    static void onAccept(cpplib::TCRefPtr<Connection> connection, void* context);
    static void onLine(const uint8_t* bytes, size_t length, void* context);
    static void onHeadWritten(size_t sent, void* context);
    static void onBodyWritten(size_t sent, void* context);
    static void onLingerRead(const uint8_t* bytes, size_t length, void* context);

    void accept(cpplib::TCRefPtr<Connection> connection);
    bool evictIdlest();
    void readNextLine(Record* record);
    void takeLine(Record* record, const uint8_t* bytes, size_t length);
    void readRequestLine(Record* record, const std::string& line);
    void readHeaderLine(Record* record, const std::string& line);
    void dispatch(Record* record);
    bool refuses(Record* record);
    bool startAnswer(Record* record, ByteBuffer head, const ByteBuffer& body, DoneFunction done, void* context);
    void answerWritten(Record* record);
    void close(Record* record);
    bool owns(const Record* record) const;
    Record* find(const Connection* connection) const;
    std::string port() const;
    void watchDeadlines();
    void closeExpired();

    cpplib::TCRefPtr<ConnectionServer> m_connectionServer;
    RequestHandler m_handler = nullptr;
    void* m_handlerContext = nullptr;
    std::list<std::unique_ptr<Record>> m_records;
    std::chrono::milliseconds m_requestTimeout{defaultRequestTimeoutMilliseconds};
    std::chrono::milliseconds m_idleTimeout{defaultIdleTimeoutMilliseconds};
    std::chrono::milliseconds m_linger{0};
    bool m_refuseWebOrigins = false;
    // Looks for connections past their time while any is being read, written or lingers.
    std::unique_ptr<QTimer> m_expiryTimer;
};

} // namespace cpprestlib
