// The loopback server faces every local process of this user (others are closed at once, see
// PosixConnectionServerTest): slow, oversized and too many connections, and a process out of
// descriptors, neither hold it nor stop it.
#include "rest/HTTPServerAsync.h"

#include "base/testing/EventLoopTesting.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <fcntl.h>
#include <netinet/in.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;

namespace {

// A client socket the test drives from the event loop's thread without blocking on answers.
class Peer {
public:
    explicit Peer(int port)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        m_connected = ::connect(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        ::fcntl(m_socket, F_SETFL, ::fcntl(m_socket, F_GETFL) | O_NONBLOCK);
    }
    ~Peer() { ::close(m_socket); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool connected() const { return m_connected; }
    void send(const std::string& bytes) { ::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL); }
    // Takes what has arrived; true once the server has closed the connection.
    bool closed()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::recv(m_socket, buffer, sizeof buffer, 0);
            if (got > 0) {
                m_received.append(buffer, size_t(got));
                continue;
            }
            if (got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                m_closed = true;
            return m_closed;
        }
    }
    const std::string& received() const { return m_received; }

private:
    int m_socket = -1;
    bool m_connected = false;
    bool m_closed = false;
    std::string m_received;
};

size_t closedCount(std::vector<std::unique_ptr<Peer>>& peers)
{
    size_t count = 0;
    for (auto& peer : peers)
        count += peer->closed() ? 1 : 0;
    return count;
}

bool allClosed(std::vector<std::unique_ptr<Peer>>& peers) { return closedCount(peers) == peers.size(); }

struct Handled {
    int requests = 0;
    int failedAccepts = 0;
};

// Answers every request with 200 at once; counts failed accepts (reported without a connection).
bool answerOk(TCRefPtr<HTTPServerAsync> server, TCRefPtr<HTTPRequest> request, TCRefPtr<Connection> connection,
              void* context)
{
    auto* handled = static_cast<Handled*>(context);
    if (!connection) {
        ++handled->failedAccepts;
        return false;
    }
    if (!request)
        return false;
    ++handled->requests;
    TCRefPtr<HTTPResponse> response(new HTTPResponse(server->getUrl(), 200, L"OK"));
    response->setHeader(L"Content-Length", L"0");
    return server->sendResponse(connection, response, ByteBuffer(), nullptr, nullptr);
}

const std::string kOk = "HTTP/1.0 200 OK\r\n";

class HTTPServerLimitsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        server = new HTTPServerAsync(createConnectionServer(0));
        ASSERT_TRUE(server->start());
        const std::wstring text = server->getUrl()->toString();
        port = std::stoi(text.substr(text.rfind(L':') + 1));
        server->setRequestHandler(answerOk, &handled);
    }
    void TearDown() override { server->stop(); }

    // A normal request, answered.
    void expectServed()
    {
        Peer peer(port);
        ASSERT_TRUE(peer.connected());
        peer.send("GET /done HTTP/1.0\r\n" + host() + "\r\n");
        ASSERT_TRUE(runEventsUntil([&] { return peer.closed(); }));
        EXPECT_EQ(peer.received().substr(0, kOk.size()), kOk);
    }

    std::string host() const { return "Host: 127.0.0.1:" + std::to_string(port) + "\r\n"; }

    TCRefPtr<HTTPServerAsync> server;
    int port = 0;
    Handled handled;
};

} // namespace

TEST_F(HTTPServerLimitsTest, AFloodOfIdleAndJunkConnectionsLeavesARealRequestServed)
{
    // Nothing expires while the flood holds: only making room for newcomers can serve the request.
    server->setRequestTimeout(600000);
    server->setIdleTimeout(600000);
    std::vector<std::unique_ptr<Peer>> flood;
    for (int i = 0; i < 5 * int(HTTPServerAsync::maxConnections); ++i) {
        flood.push_back(std::make_unique<Peer>(port));
        ASSERT_TRUE(flood.back()->connected());
        if (i % 3 == 1)
            flood.back()->send("GET / HTTP/1.0\r\nX-Slow: "); // a request that never ends
        else if (i % 3 == 2)
            flood.back()->send(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)); // not HTTP
        if (i % 32 == 31)
            runEventsFor(10); // lets the listener keep up with the backlog
    }
    Peer real(port);
    real.send("GET /done HTTP/1.0\r\n" + host() + "\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return real.closed(); }));
    EXPECT_EQ(real.received().substr(0, kOk.size()), kOk);
    EXPECT_EQ(handled.requests, 1);
    for (auto& peer : flood) {
        peer->closed();
        EXPECT_EQ(peer->received(), "") << "closed unanswered, or still waiting";
    }
}

TEST_F(HTTPServerLimitsTest, SlowClientsAreClosedUnansweredAtTheirTimeOuts)
{
    constexpr int kRequestTimeout = 1500;
    server->setRequestTimeout(kRequestTimeout);
    server->setIdleTimeout(300);
    const auto start = std::chrono::steady_clock::now();
    Peer silent(port);
    Peer trickling(port);
    trickling.send("GET / HTTP/1.0\r\n");
    ASSERT_TRUE(runEventsUntil([&] {
        trickling.send("X-More: 1\r\n"); // a line now and then: never idle, never done
        runEventsFor(50);
        return silent.closed() && trickling.closed();
    }));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kRequestTimeout));
    EXPECT_EQ(silent.received(), "");
    EXPECT_EQ(trickling.received(), "");
    EXPECT_EQ(handled.requests, 0);
    expectServed();
}

TEST_F(HTTPServerLimitsTest, HeadersBeyondTheTotalCapGetBadRequest)
{
    // Every line and the count of lines within their own caps, the sum beyond the total.
    std::string request = "GET / HTTP/1.0\r\n";
    for (int i = 0; request.size() <= HTTPServerAsync::maxHeaderBytes; ++i)
        request += "X-" + std::to_string(i) + ": " + std::string(HTTPServerAsync::maxLineLength - 16, 'v') + "\r\n";
    Peer peer(port);
    peer.send(request + "\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return peer.closed(); }));
    EXPECT_EQ(peer.received().substr(0, 24), "HTTP/1.0 400 Bad Request");
    EXPECT_EQ(handled.requests, 0);
    expectServed();
}

TEST_F(HTTPServerLimitsTest, OutOfDescriptorsTheListenerRestsThenServesAgain)
{
    // Each step of serving is taken once beforehand: the sanitizers check an object's type the
    // first time with a descriptor of their own, which will not be there.
    expectServed();
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>(port));
        peers.back()->send("GET / HTTP/1.0\r\n" + host() + "\r\n");
    }

    // No descriptor is left: the limit sits just above the highest one open and every lower one is taken.
    rlimit limits{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limits), 0);
    const rlimit saved = limits;
    int highest = 0;
    for (int fd = 0; fd < 4096; ++fd)
        if (::fcntl(fd, F_GETFD) >= 0)
            highest = fd;
    limits.rlim_cur = rlim_t(highest) + 1;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limits), 0);
    std::vector<int> fillers;
    for (int fd; (fd = ::dup(0)) >= 0;)
        fillers.push_back(fd);

    runEventsFor(600);
    const int failed = handled.failedAccepts;
    for (int fd : fillers)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);

    EXPECT_GE(failed, 1) << "the failed accept is reported";
    EXPECT_LE(failed, 12) << "the listener backs off instead of retrying at once";
    EXPECT_EQ(handled.requests, 1);
    ASSERT_TRUE(runEventsUntil([&] { return allClosed(peers); }));
    for (auto& peer : peers)
        EXPECT_EQ(peer->received().substr(0, kOk.size()), kOk);
    expectServed();
}
