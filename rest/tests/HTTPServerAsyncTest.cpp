/*
 * Drives HTTPServerAsync over real loopback sockets and compares the raw answers. The server works
 * from the event loop, while each Client reads on its own thread, so a test sends its bytes and
 * then runs the loop until the client sees the connection close. onRequest notes what it is given
 * in Seen, and its return value decides what follows: true takes the request and leaves the answer
 * to sendResponse, false brings the error page. Requests the server refuses by itself, for size,
 * Host or Origin, must not reach the handler.
 */
#include "rest/HTTPServerAsync.h"

#include "base/testing/EventLoopTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::runEventsUntil;

namespace {

// 31 is the length of the body: 6 + 6 for the opening tags, 5 for "Error" and 7 + 7 for the
// closing ones.
const std::string notFoundPage = "HTTP/1.0 404 Not Found\r\n"
                                 "Connection: close\r\n"
                                 "Content-Length: 31\r\n"
                                 "\r\n"
                                 "<html><body>Error</body></html>";

const std::string badRequestPage = "HTTP/1.0 400 Bad Request\r\n"
                                   "Connection: close\r\n"
                                   "Content-Length: 31\r\n"
                                   "\r\n"
                                   "<html><body>Error</body></html>";

// A client on its own thread: connects, sends, and reads until the server closes.
class Client {
public:
    explicit Client(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // This succeeds before the event loop runs, because the system completes the handshake for
        // a listening socket. A refused connection is kept in m_connected and does not fail the
        // test here.
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        m_reader = std::thread([this] {
            char buffer[4096];
            ssize_t n;
            // recv returns 0 when the server closes and a negative value on an error, so an
            // unconnected socket ends the thread at once too.
            while ((n = ::recv(m_socket, buffer, sizeof buffer, 0)) > 0)
                m_received.append(buffer, n);
            // Set after the last append, so a reader that sees true knows that nothing more is
            // added to m_received.
            m_closed = true;
        });
    }
    // The shutdown wakes a recv that is still blocked, without which the join could wait forever.
    // The descriptor is closed only after the join, while no thread uses it any more.
    ~Client()
    {
        ::shutdown(m_socket, SHUT_RDWR);
        m_reader.join();
        ::close(m_socket);
    }
    // The server may have closed already, as it does with oversized requests. MSG_NOSIGNAL turns
    // the SIGPIPE that would end the test program into an error, which is ignored.
    void send(const std::string& bytes) { ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Closes only the sending half: the server sees the end of the input, and its answer can still
    // be read.
    void closeWriting() { ::shutdown(m_socket, SHUT_WR); }
    // The whole answer, once the server has closed the connection.
    std::string answer()
    {
        EXPECT_TRUE(runEventsUntil([this] { return m_closed.load(); }));
        // After the join m_received belongs to this thread alone and can be returned without a
        // lock.
        m_reader.join();
        // The destructor joins m_reader in any case, and joining a thread twice throws, so an
        // empty thread takes its place.
        m_reader = std::thread([] {});
        return m_received;
    }
    bool connected() const { return m_connected; }
    bool closed() const { return m_closed; }

private:
    int m_socket;
    bool m_connected;
    // Written by the reader thread and polled by the test's thread, hence atomic.
    std::atomic<bool> m_closed{false};
    std::string m_received;
    std::thread m_reader;
};

// What the handler saw, and how it answers.
struct Seen {
    // An entry is null when the connection closed before a request line came. Entry i belongs to
    // entry i of connections.
    std::vector<TCRefPtr<HTTPRequest>> requests;
    // Holding the reference lets a test answer after the handler has returned.
    std::vector<TCRefPtr<Connection>> connections;
    // What onRequest returns; false by default, so a test that leaves it gets the error page.
    bool take = false;
    // Has an effect only together with take.
    bool answerAtOnce = false;
    // Counts the calls of onDone, one for each answer that was sent.
    int done = 0;
};

void onDone(void* context) { ++static_cast<Seen*>(context)->done; }

void answer200(HTTPServerAsync* server, TCRefPtr<Connection> connection, Seen* seen)
{
    TCRefPtr<HTTPResponse> response(new HTTPResponse(server->getUrl(), 200, L"OK"));
    // Set in the reverse of alphabetical order, because the expected answer lists Content-Type
    // before X-B.
    response->setHeader(L"X-B", L"2");
    response->setHeader(L"Content-Type", L"text/html");
    const char body[] = "<p>signed in</p>";
    // sizeof counts the closing zero of the literal, which must not go out, hence the - 1.
    EXPECT_TRUE(server->sendResponse(
        connection, response, ByteBuffer(reinterpret_cast<const uint8_t*>(body), sizeof body - 1), onDone, seen));
}

// Records the request before it decides, so that tests can inspect declined requests as well. With
// answerAtOnce, sendResponse runs while the server is still inside the handler call and has not
// yet seen the return value.
bool onRequest(TCRefPtr<HTTPServerAsync> server, TCRefPtr<HTTPRequest> request, TCRefPtr<Connection> connection,
               void* context)
{
    auto* seen = static_cast<Seen*>(context);
    seen->requests.push_back(request);
    seen->connections.push_back(connection);
    if (seen->take && seen->answerAtOnce)
        answer200(server.get(), connection, seen);
    return seen->take;
}

class HTTPServerAsyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        // Port 0 lets the system choose a free port, so the number has to be read back from the
        // address.
        server = new HTTPServerAsync(createConnectionServer(0));
        ASSERT_TRUE(server->start());
        std::wstring text = server->getUrl()->toString();
        port = std::stoi(text.substr(text.rfind(L':') + 1));
    }
    // The "Host" line of a request to this server, as browsers send it.
    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

    TCRefPtr<HTTPServerAsync> server;
    int port = 0;
    Seen seen;
};

TEST_F(HTTPServerAsyncTest, UrlIsTheLoopbackAddress)
{
    EXPECT_EQ(server->getUrl()->toString(), L"http://127.0.0.1:" + std::to_wstring(port) + L"/");
}

TEST_F(HTTPServerAsyncTest, WithoutHandlerEveryRequestGetsTheErrorPage)
{
    Client client(port);
    client.send("GET /anything HTTP/1.1\r\n" + host() + "\r\n");
    EXPECT_EQ(client.answer(), notFoundPage);
}

TEST_F(HTTPServerAsyncTest, HandledRequestIsAnsweredExactlyAndClosed)
{
    server->setRequestHandler(onRequest, &seen);
    seen.take = seen.answerAtOnce = true;
    Client client(port);
    // Mixes proper headers with untidy ones: blanks around name and value are trimmed, a repeated
    // name is joined with ", ", and the folded line and the line without a colon are dropped.
    client.send("GET /callback?code=a%2Fb&state=x HTTP/1.1\r\n"
                "X-A :  1 \r\n"
                "host: LOCALHOST:" +
                std::to_string(port) +
                "\r\n"
                "  folded continuation\r\n"
                "Accept: a\r\n"
                "Accept: b\r\n"
                "no colon here\r\n"
                "\r\n");
    EXPECT_EQ(client.answer(), "HTTP/1.0 200 OK\r\n"
                               "Content-Type: text/html\r\n"
                               "X-B: 2\r\n"
                               "\r\n"
                               "<p>signed in</p>");
    EXPECT_EQ(seen.done, 1);
    ASSERT_EQ(seen.requests.size(), 1u);
    TCRefPtr<HTTPRequest> request = seen.requests[0];
    EXPECT_EQ(request->getMethod(), 0u);
    EXPECT_EQ(request->getUrl()->getPath(), L"/callback");
    EXPECT_EQ(request->getUrl()->getQuery(), L"code=a%2Fb&state=x");
    // The query map keeps values percent-encoded, so a handler has to decode them itself.
    EXPECT_EQ(request->getUrl()->getQueryMap()[L"code"], L"a%2Fb");
    EXPECT_EQ(request->getHeader(L"X-A"), L"1");
    EXPECT_EQ(request->getHeader(L"Accept"), L"a, b");
    // The request's own "Host" is the server's address, while the header sent as "host" is kept
    // beside it: these lookups tell upper and lower case apart.
    EXPECT_EQ(request->getHeader(L"Host"), L"127.0.0.1:" + std::to_wstring(port));
    EXPECT_EQ(request->getHeader(L"host"), L"LOCALHOST:" + std::to_wstring(port)); // as sent
    size_t headers = 0;
    for (auto it = request->headersBegin(); it != request->headersEnd(); ++it)
        ++headers;
    EXPECT_EQ(headers, 4u); // Accept, Host, X-A and the "host" sent: the malformed lines were skipped
}

TEST_F(HTTPServerAsyncTest, RequestsThatDoNotNameThisServerAreRefused)
{
    server->setRequestHandler(onRequest, &seen);
    seen.take = seen.answerAtOnce = true;
    const std::string own = std::to_string(port);
    // The neighbouring port, or 1 at the top of the range, where port + 1 would not be a port.
    const std::string other = std::to_string(port == 65535 ? 1 : port + 1);
    // Without a Host the request is malformed, a 400; a Host that is not this server gives 421.
    // The port must be there and match, another loopback address does not count, and a second Host
    // spoils a correct first one.
    const std::pair<std::string, std::string> refused[] = {
        {"", "400 Bad Request"},
        {"Host: evil.example:" + own + "\r\n", "421 Misdirected Request"}, // a name rebound to 127.0.0.1
        {"Host: 127.0.0.1\r\n", "421 Misdirected Request"},
        {"Host: 127.0.0.1:" + other + "\r\n", "421 Misdirected Request"},
        {"Host: 127.0.0.2:" + own + "\r\n", "421 Misdirected Request"},
        {"Host: 127.0.0.1:" + own + "\r\nHost: evil.example\r\n", "421 Misdirected Request"},
    };
    for (const auto& [headers, status] : refused) {
        Client client(port);
        client.send("GET /?code=c&state=s HTTP/1.1\r\n" + headers + "\r\n");
        // 11 is the 9 characters of "HTTP/1.0 " plus the 2 of the line end, so only the status
        // line is compared.
        EXPECT_EQ(client.answer().substr(0, 11 + status.size()), "HTTP/1.0 " + status + "\r\n") << headers;
    }
    EXPECT_TRUE(seen.requests.empty());

    // Both loopback names are accepted with the right port, and the case of the name does not
    // matter.
    for (const std::string& host : {"127.0.0.1:" + own, "localhost:" + own, "LocalHost:" + own}) {
        Client client(port);
        client.send("GET / HTTP/1.1\r\nHost: " + host + "\r\n\r\n");
        EXPECT_EQ(client.answer().substr(0, 17), "HTTP/1.0 200 OK\r\n") << host;
    }
    EXPECT_EQ(seen.requests.size(), 3u);
}

TEST_F(HTTPServerAsyncTest, WebPageOriginsAreRefusedWhereAsked)
{
    server->setRequestHandler(onRequest, &seen);
    seen.take = seen.answerAtOnce = true;
    // Returns the status without the 9 characters of "HTTP/1.0 " before it, such as "403
    // Forbidden". Each call makes a new connection, as the server closes it after one answer.
    const auto status = [&](const std::string& headers) {
        Client client(port);
        client.send("GET / HTTP/1.1\r\n" + host() + headers + "\r\n");
        const std::string answer = client.answer();
        return answer.substr(9, answer.find("\r\n") - 9);
    };
    // By default any page may send the browser here: the sign-ins' redirects are navigations.
    EXPECT_EQ(status("Origin: https://evil.example\r\n"), "200 OK");

    server->setRefuseWebOrigins(true);
    const std::string own = std::to_string(port);
    for (const std::string& headers : std::vector<std::string>{
             "Origin: https://evil.example\r\n", "origin: https://evil.example\r\n", "Origin: null\r\n", "Origin: \r\n",
             "Origin: http://127.0.0.1:" + std::to_string(port == 65535 ? 1 : port + 1) + "\r\n",
             "Origin: chrome-extension://abcdefghijklmnop\r\nOrigin: https://evil.example\r\n"})
        EXPECT_EQ(status(headers), "403 Forbidden") << headers;
    // A request without an Origin, browser extensions and the server's own two names still pass.
    for (const std::string& headers : std::vector<std::string>{
             std::string(), "Origin: chrome-extension://abcdefghijklmnop\r\n", "Origin: moz-extension://0a1b-2c3d\r\n",
             "Origin: http://127.0.0.1:" + own + "\r\n", "Origin: http://localhost:" + own + "\r\n"})
        EXPECT_EQ(status(headers), "200 OK") << headers;
}

TEST_F(HTTPServerAsyncTest, MethodsAreReadFromTheRequestLine)
{
    server->setRequestHandler(onRequest, &seen);
    // Method names are compared whole and by case: "get", "POSTX" and unknown words fall back to
    // 0, the code of GET.
    const std::pair<const char*, uint32_t> methods[] = {
        {"GET", 0},   {"PUT", 1},     {"POST", 2}, {"HEAD", 3}, {"DELETE", 4},
        {"PATCH", 5}, {"OPTIONS", 6}, {"BREW", 0}, {"get", 0},  {"POSTX", 0},
    };
    for (const auto& [name, code] : methods) {
        Client client(port);
        // The tab checks that the path may end at white space other than a blank.
        client.send(std::string(name) + " /x\tHTTP/1.0\r\n" + host() + "\r\n");
        EXPECT_EQ(client.answer(), notFoundPage) << name; // not taken: the error page
        ASSERT_FALSE(seen.requests.empty());
        EXPECT_EQ(seen.requests.back()->getMethod(), code) << name;
        EXPECT_EQ(seen.requests.back()->getUrl()->getPath(), L"/x");
    }
}

TEST_F(HTTPServerAsyncTest, LongLinesAreJoinedFromTheirPieces)
{
    server->setRequestHandler(onRequest, &seen);
    // Path and value are long enough to arrive in several pieces but stay below maxLineLength.
    // X-After shows that the line behind a long one still starts in the right place.
    std::string path = "/" + std::string(5000, 'p');
    std::string value(8000, 'v');
    Client client(port);
    client.send("GET " + path + "?q=1 HTTP/1.0\r\nX-Long: " + value + "\r\nX-After: 1\r\n" + host() + "\r\n");
    EXPECT_EQ(client.answer(), notFoundPage);
    ASSERT_EQ(seen.requests.size(), 1u);
    EXPECT_EQ(seen.requests[0]->getUrl()->getPath(), std::wstring(path.begin(), path.end()));
    EXPECT_EQ(seen.requests[0]->getUrl()->getQuery(), L"q=1");
    EXPECT_EQ(seen.requests[0]->getHeader(L"X-Long").size(), value.size());
    EXPECT_EQ(seen.requests[0]->getHeader(L"X-After"), L"1");
}

TEST_F(HTTPServerAsyncTest, OversizedRequestsGetBadRequest)
{
    server->setRequestHandler(onRequest, &seen);
    std::vector<std::string> requests = {
        "GET /" + std::string(HTTPServerAsync::maxLineLength, 'a') + " HTTP/1.0\r\n\r\n",
        "GET / HTTP/1.0\r\nX: " + std::string(HTTPServerAsync::maxLineLength, 'b') + "\r\n\r\n",
        "GET / HTTP/1.0\r\nX: " + std::string(20 * HTTPServerAsync::maxLineLength, 'c'), // never ends
    };
    std::string manyHeaders = "GET / HTTP/1.0\r\n";
    // The <= is meant: it makes one header line more than maxHeaderLines.
    for (size_t i = 0; i <= HTTPServerAsync::maxHeaderLines; ++i)
        manyHeaders += "H" + std::to_string(i) + ": v\r\n";
    requests.push_back(manyHeaders + "\r\n");
    for (const std::string& request : requests) {
        Client client(port);
        client.send(request);
        EXPECT_EQ(client.answer().substr(0, badRequestPage.size()), badRequestPage);
    }
    EXPECT_TRUE(seen.requests.empty());

    // Exactly at the limits is still read.
    std::string atLimit =
        "GET / HTTP/1.0\r\nX: " + std::string(HTTPServerAsync::maxLineLength - 3, 'd') + "\r\n" + host();
    // "X: " takes 3 characters, so that line is exactly maxLineLength long. X and Host are two
    // header lines already, so counting from 2 adds maxHeaderLines - 2 and brings the total
    // exactly to the limit.
    for (size_t i = 2; i < HTTPServerAsync::maxHeaderLines; ++i)
        atLimit += "H" + std::to_string(i) + ": v\r\n";
    Client client(port);
    client.send(atLimit + "\r\n");
    EXPECT_EQ(client.answer(), notFoundPage);
    ASSERT_EQ(seen.requests.size(), 1u);
    EXPECT_EQ(seen.requests[0]->getHeader(L"H99"), L"v");
}

// A handler has to expect a null request: it is called for such a connection too, with the
// connection set.
TEST_F(HTTPServerAsyncTest, ConnectionClosedBeforeARequestLineIsDispatchedEmpty)
{
    server->setRequestHandler(onRequest, &seen);
    {
        Client client(port);
        client.closeWriting();
        // Waits until the server has closed its side; what it sent does not matter here.
        client.answer();
    }
    ASSERT_TRUE(runEventsUntil([&] { return !seen.requests.empty(); }));
    EXPECT_FALSE(seen.requests[0]);
    EXPECT_TRUE(seen.connections[0]);
}

TEST_F(HTTPServerAsyncTest, HandlerMayAnswerLaterAndOnlyOnce)
{
    server->setRequestHandler(onRequest, &seen);
    seen.take = true;
    Client client(port);
    client.send("GET / HTTP/1.0\r\n" + host() + "\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return !seen.connections.empty(); }));
    // Gives the server the chance to close the connection, which it must not do while the answer
    // is owed.
    kestrintesting::runEventsFor(20);
    EXPECT_FALSE(client.closed()); // taken, not yet answered

    TCRefPtr<Connection> connection = seen.connections[0];
    answer200(server.get(), connection, &seen);
    TCRefPtr<HTTPResponse> again(new HTTPResponse(server->getUrl(), 500, L"Again"));
    // No events have run since the first answer, so the refusal cannot depend on its bytes having
    // gone out: the connection counts as answered from the first call on.
    EXPECT_FALSE(server->sendResponse(connection, again, ByteBuffer(), nullptr, nullptr));
    EXPECT_EQ(client.answer().substr(0, 17), "HTTP/1.0 200 OK\r\n");
    EXPECT_EQ(seen.done, 1);
    // Answered and forgotten: the connection is no longer one of the server's.
    EXPECT_FALSE(server->sendResponse(connection, again, ByteBuffer(), nullptr, nullptr));
}

TEST_F(HTTPServerAsyncTest, StopClosesOpenConnections)
{
    server->setRequestHandler(onRequest, &seen);
    seen.take = true;
    Client waiting(port);
    waiting.send("GET / HTTP/1.0\r\n" + host() + "\r\n");
    Client reading(port);
    reading.send("GET / HT");
    // Waits for the first connection to reach the handler; the short run after it lets the server
    // read the half request line of the second.
    ASSERT_TRUE(runEventsUntil([&] { return !seen.connections.empty(); }));
    kestrintesting::runEventsFor(20);
    server->stop();
    // One connection was taken and unanswered, the other still being read; stop closes both
    // without sending a byte.
    EXPECT_EQ(waiting.answer(), "");
    EXPECT_EQ(reading.answer(), "");
    // A connection kept beyond stop can no longer be answered, and the call reports that by
    // returning false.
    EXPECT_FALSE(server->sendResponse(seen.connections[0], new HTTPResponse(nullptr, 200, L"OK"), ByteBuffer(), nullptr,
                                      nullptr));
    server = nullptr;
    // With the server released its port no longer listens, so the connection is refused and the
    // temporary Client ends at once.
    EXPECT_FALSE(Client(port).connected());
}

// Stops the server and clears the owner's reference from inside the handler. The parameter is held
// by value, so the server lives at least until the handler returns. Returning true claims the
// request, so no error page is due.
bool stopAndDrop(TCRefPtr<HTTPServerAsync> server, TCRefPtr<HTTPRequest>, TCRefPtr<Connection>, void* context)
{
    server->stop();
    *static_cast<TCRefPtr<HTTPServerAsync>*>(context) = nullptr;
    return true;
}

TEST_F(HTTPServerAsyncTest, HandlerMayStopAndReleaseTheServer)
{
    // The context is the fixture's own server pointer here, not a Seen.
    server->setRequestHandler(stopAndDrop, &server);
    Client client(port);
    client.send("GET / HTTP/1.0\r\n" + host() + "\r\n");
    EXPECT_EQ(client.answer(), "");
    EXPECT_FALSE(server);
}

} // namespace
