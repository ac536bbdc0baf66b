/*
 * Checks which port a FillgateServer takes when it starts, which address it listens on, and what
 * remains open after a failed start or a stop. A test blocks ports with OccupiedPort or looks up
 * unused ones with freePort, then passes the candidates in order of preference through
 * optionsForPorts. A 0 in that list lets the system choose. The result is read from port(), and
 * answersOn confirms with a real request that pages are served there.
 */
#include "FillgateClient.h"
#include "fillgate/FillgateServer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <filesystem>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fillgatetesting;

namespace {

// A port held by the test: a socket listening on 127.0.0.1 at a port the system chose.
class OccupiedPort {
public:
    OccupiedPort()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // The zeroed address leaves sin_port at 0, so bind picks an unused port and getsockname
        // has to read back which one.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, 1) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot occupy a port";
        m_port = ntohs(address.sin_port);
    }
    ~OccupiedPort() { release(); }
    void release()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        // The -1 makes a second call harmless: the destructor calls release again after an
        // explicit one.
        m_socket = -1;
    }
    uint16_t port() const { return m_port; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// The probe's socket closes on return, so the caller gets a port that was just free but that
// nothing reserves.
uint16_t freePort()
{
    OccupiedPort probe;
    return probe.port();
}

size_t openDescriptors()
{
    // Walking the folder opens a descriptor of its own, which each call counts alike, so only
    // differences between two calls mean anything.
    return size_t(
        std::distance(std::filesystem::directory_iterator("/proc/self/fd"), std::filesystem::directory_iterator()));
}

bool answersOn(int port)
{
    // 17 is the length of the whole status line, including its line end.
    return request(port, "GET /fillgate.html HTTP/1.1").compare(0, 17, "HTTP/1.1 200 OK\r\n") == 0;
}

FillgateServer::Options optionsForPorts(std::vector<uint16_t> ports)
{
    FillgateServer::Options options;
    options.ports = std::move(ports);
    return options;
}

} // namespace

TEST(FillgateServerPorts, FirstFreePortOfTheListIsBound)
{
    const uint16_t free = freePort();
    FillgateServer server(optionsForPorts({free, 0}));
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.port(), free);
    EXPECT_TRUE(answersOn(free));
}

TEST(FillgateServerPorts, TakenFirstPortFallsBackToTheSecond)
{
    OccupiedPort taken;
    const uint16_t second = freePort();
    FillgateServer server(optionsForPorts({taken.port(), second, 0}));
    ASSERT_TRUE(server.start());
    EXPECT_EQ(server.port(), second);
    EXPECT_TRUE(answersOn(second));
}

TEST(FillgateServerPorts, BothTakenFallsBackToASystemChosenPort)
{
    OccupiedPort first, second;
    FillgateServer server(optionsForPorts({first.port(), second.port(), 0}));
    ASSERT_TRUE(server.start());
    EXPECT_NE(server.port(), 0);
    EXPECT_NE(server.port(), first.port());
    EXPECT_NE(server.port(), second.port());
    EXPECT_TRUE(answersOn(server.port()));
}

TEST(FillgateServerPorts, NoFreePortFailsAndLeavesNoSocketOpen)
{
    OccupiedPort first, second;
    // Counted once both blockers are open, so their sockets appear in both totals and cancel out.
    const size_t before = openDescriptors();
    // Without a final 0 there is no system-chosen port to fall back to.
    FillgateServer server(optionsForPorts({first.port(), second.port()}));
    EXPECT_FALSE(server.start());
    EXPECT_EQ(server.port(), 0);
    EXPECT_EQ(openDescriptors(), before);
}

TEST(FillgateServerPorts, ListensOnLoopbackOnly)
{
    FillgateServer server(optionsForPorts({0}));
    ASSERT_TRUE(server.start());
    // Another local address of the machine: 127.0.0.2 reaches only a wildcard listener.
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(server.port()));
    address.sin_addr.s_addr = htonl(0x7f000002);
    EXPECT_NE(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(client);

    // The port is free on every other address: a wildcard listener would have taken it.
    const int other = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(::bind(other, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(other);
}

TEST(FillgateServerPorts, StoppingEndsOpenConnections)
{
    auto server = std::make_unique<FillgateServer>(optionsForPorts({0}));
    ASSERT_TRUE(server->start());
    FillgateClient idle(server->port());
    FillgateClient answered(server->port());
    answered.send(requestHead(server->port(), "GET /fillgate.css HTTP/1.1"));
    // Waiting for the answer shows that the server was handling connections before the stop is
    // timed.
    EXPECT_FALSE(answered.readAnswer().empty());
    const auto started = std::chrono::steady_clock::now();
    // The idle client never sends a request, so the server has to end that connection itself.
    server.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(900));
    EXPECT_EQ(idle.readUntilClosed(), "");
    EXPECT_TRUE(idle.closedByPeer());
}
