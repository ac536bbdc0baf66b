#include "base/posix/PosixConnectionServer.h"
#include "base/TCRefPtr.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ListenQueue.h"
#include "base/testing/OtherUserAbandonedRequests.h"
#include "base/testing/OtherUserClient.h"
#include "base/testing/OtherUserConnections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using cpplib::TCRefPtr;
using cpprestlib::Connection;
using kestrintesting::runEventsUntil;
using platformlibposix::PosixConnectionServer;

namespace {

int portOf(const std::wstring& address) { return std::stoi(address.substr(address.find(L':') + 1)); }

// A blocking client socket connected to 127.0.0.1.
int connectTo(int port)
{
    int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

struct Accepted {
    std::vector<TCRefPtr<Connection>> connections;
};

void onAccept(TCRefPtr<Connection> connection, void* context)
{
    static_cast<Accepted*>(context)->connections.push_back(connection);
}

class PosixConnectionServerTest : public ::testing::Test {
protected:
    void SetUp() override { kestrintesting::ensureQtApplication(); }
};

TEST_F(PosixConnectionServerTest, ListensOnLoopbackAndAnswersItsAddress)
{
    TCRefPtr<PosixConnectionServer> server(new PosixConnectionServer(0));
    EXPECT_EQ(server->getAddress(), L"");
    ASSERT_TRUE(server->start());
    std::wstring address = server->getAddress();
    EXPECT_EQ(address.rfind(L"127.0.0.1:", 0), 0u) << std::string(address.begin(), address.end());
    int port = portOf(address);
    EXPECT_GT(port, 0);
    EXPECT_FALSE(server->start()); // already started

    Accepted accepted;
    server->setAcceptHandler(onAccept, &accepted);
    int client = connectTo(port);
    ASSERT_GE(client, 0);
    ASSERT_TRUE(runEventsUntil([&] { return !accepted.connections.empty(); }));
    ASSERT_TRUE(accepted.connections[0]);
    EXPECT_TRUE(accepted.connections[0]->isValid());
    ::close(client);

    server->stop();
    EXPECT_EQ(server->getAddress(), L"");
    EXPECT_LT(connectTo(port), 0);
    EXPECT_TRUE(server->start()); // a stopped server can start again
}

TEST_F(PosixConnectionServerTest, PortInUseIsRefusedWithTheBindError)
{
    TCRefPtr<PosixConnectionServer> first(new PosixConnectionServer(0));
    ASSERT_TRUE(first->start());
    TCRefPtr<PosixConnectionServer> second(new PosixConnectionServer(portOf(first->getAddress())));
    EXPECT_FALSE(second->start());
    EXPECT_EQ(second->getLastError(), EADDRINUSE);
    EXPECT_EQ(second->getAddress(), L"");
}

TEST_F(PosixConnectionServerTest, WithoutHandlerConnectionsAreClosed)
{
    TCRefPtr<PosixConnectionServer> server(new PosixConnectionServer(0));
    ASSERT_TRUE(server->start());
    int client = connectTo(portOf(server->getAddress()));
    ASSERT_GE(client, 0);
    char byte;
    ssize_t got = 1;
    std::thread reader([&] { got = ::recv(client, &byte, 1, 0); });
    EXPECT_TRUE(runEventsUntil([&] { return got == 0; }, 5000));
    reader.join();
    EXPECT_EQ(got, 0);
    ::close(client);
}

TEST_F(PosixConnectionServerTest, AnotherUsersConnectionIsClosedUnseenAndOursStillServed)
{
    if (!kestrintesting::OtherUserClient::available())
        GTEST_SKIP() << "acting as another user needs root";
    TCRefPtr<PosixConnectionServer> server(new PosixConnectionServer(0));
    ASSERT_TRUE(server->start());
    Accepted accepted;
    server->setAcceptHandler(onAccept, &accepted);
    const int port = portOf(server->getAddress());

    kestrintesting::OtherUserClient other(port, "GET / HTTP/1.0\r\n\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return other.done(); }));
    EXPECT_TRUE(other.connected());
    EXPECT_EQ(other.received(), "");
    EXPECT_TRUE(accepted.connections.empty());

    const int ours = connectTo(port);
    ASSERT_TRUE(runEventsUntil([&] { return !accepted.connections.empty(); }));
    EXPECT_EQ(accepted.connections.size(), 1u);
    ::close(ours);
}

// What each accepted connection sent, gathered as it arrives.
struct Requests {
    struct Request {
        TCRefPtr<Connection> connection;
        std::string bytes;
    };
    std::vector<std::unique_ptr<Request>> accepted;

    size_t count(const std::string& bytes) const
    {
        return size_t(std::count_if(accepted.begin(), accepted.end(),
                                    [&](const auto& request) { return request->bytes == bytes; }));
    }

    bool everyOneRead() const
    {
        return std::all_of(accepted.begin(), accepted.end(),
                           [](const auto& request) { return !request->bytes.empty(); });
    }
};

void gatherRequest(TCRefPtr<Connection> connection, void* context)
{
    if (!connection)
        return;
    auto& request = static_cast<Requests*>(context)->accepted.emplace_back(new Requests::Request{connection, {}});
    connection->readAsync(
        [](const uint8_t* bytes, size_t length, void* context) {
            static_cast<Requests::Request*>(context)->bytes.append(reinterpret_cast<const char*>(bytes), length);
        },
        request.get());
}

// Connects to the server from each of the ports that is free again and sends the request whole;
// the connections made are added to `clients`.
void sendFromPorts(const std::vector<uint16_t>& ports, int port, const std::string& request, std::vector<int>& clients)
{
    for (uint16_t localPort : ports) {
        const int client = kestrintesting::connectFromPort(localPort, port);
        if (client < 0 && (errno == EADDRINUSE || errno == EADDRNOTAVAIL))
            continue; // another socket of the computer took the port first
        ASSERT_GE(client, 0) << "port " << localPort << ": " << std::strerror(errno);
        ASSERT_EQ(::send(client, request.data(), request.size(), MSG_NOSIGNAL), ssize_t(request.size()));
        clients.push_back(client);
    }
}

// Another user sends requests and resets the connections while they wait to be accepted; our own
// connections then come from the same ports. The server's ends of the reset connections still
// hold the other user's requests, and asked by address, the kernel names the socket now at that
// address: ours.
TEST_F(PosixConnectionServerTest, AConnectionResetInTheQueueIsNotServedWhenOursReusesItsPort)
{
    if (!kestrintesting::OtherUserAbandonedRequests::available())
        GTEST_SKIP() << "acting as another user needs root";
    TCRefPtr<PosixConnectionServer> server(new PosixConnectionServer(0));
    ASSERT_TRUE(server->start());
    Requests requests;
    server->setAcceptHandler(gatherRequest, &requests);
    const int port = portOf(server->getAddress());

    // Nothing is accepted until the event loop turns.
    constexpr int count = 16;
    const std::string theirs = "GET /?state=theirs&code=stolen HTTP/1.0\r\n\r\n";
    const std::string ours = "GET /?state=ours&code=real HTTP/1.0\r\n\r\n";
    kestrintesting::OtherUserAbandonedRequests other(port, theirs, count);
    const std::vector<uint16_t> ports = other.ports();
    ASSERT_EQ(ports.size(), size_t(count));
    ASSERT_TRUE(other.reset());
    std::vector<int> clients;
    ASSERT_NO_FATAL_FAILURE(sendFromPorts(ports, port, ours, clients));
    ASSERT_FALSE(clients.empty()) << "no port could be reused";

    // Each request is sent whole at once, and arrives so.
    ASSERT_TRUE(runEventsUntil([&] {
        return requests.count(ours) == clients.size() && kestrintesting::waitingConnections(port) == 0;
    })) << requests.count(ours)
        << " of ours served";
    // Theirs waited before ours in the queue: any served was handed over before ours were.
    ASSERT_TRUE(runEventsUntil([&] { return requests.everyOneRead(); })) << "a served request never arrived";
    EXPECT_EQ(requests.count(theirs), 0u) << "a reset connection was served as ours";
    EXPECT_EQ(requests.accepted.size(), clients.size());
    for (int client : clients)
        ::close(client);
}

// The same between the accept and the look-up: the other user's connections are still established
// when they are taken, and are reset, and ours made from their ports, before the kernel is asked
// who is at the other end. Whatever was true of a connection before its look-up proves nothing.
TEST_F(PosixConnectionServerTest, AConnectionResetBeforeItsLookUpIsNotServedWhenOursReusesItsPort)
{
    if (!kestrintesting::OtherUserAbandonedRequests::available())
        GTEST_SKIP() << "acting as another user needs root";
    TCRefPtr<PosixConnectionServer> server(new PosixConnectionServer(0));
    ASSERT_TRUE(server->start());
    Requests requests;
    server->setAcceptHandler(gatherRequest, &requests);
    const int port = portOf(server->getAddress());

    constexpr int count = 16;
    const std::string theirs = "GET /?state=theirs&code=stolen HTTP/1.0\r\n\r\n";
    const std::string ours = "GET /?state=ours&code=real HTTP/1.0\r\n\r\n";
    kestrintesting::OtherUserAbandonedRequests other(port, theirs, count);
    const std::vector<uint16_t> ports = other.ports();
    ASSERT_EQ(ports.size(), size_t(count));
    std::vector<int> clients;
    bool held = false;
    server->setBeforeOwnerLookUpForTesting([&] {
        if (held)
            return;
        held = true;
        ASSERT_TRUE(other.reset());
        ASSERT_NO_FATAL_FAILURE(sendFromPorts(ports, port, ours, clients));
    });

    ASSERT_TRUE(runEventsUntil([&] {
        return held && !clients.empty() && requests.count(ours) == clients.size() &&
               kestrintesting::waitingConnections(port) == 0;
    })) << requests.count(ours)
        << " of ours served";
    // Theirs were taken in the wake-up that made ours: any served was handed over before ours were.
    ASSERT_TRUE(runEventsUntil([&] { return requests.everyOneRead(); })) << "a served request never arrived";
    EXPECT_EQ(requests.count(theirs), 0u) << "a reset connection was served as ours";
    EXPECT_EQ(requests.accepted.size(), clients.size());
    for (int client : clients)
        ::close(client);
}

// Reads from each accepted connection and notes, when its bytes arrive, how many connections
// then wait in the listener's queue.
struct Served {
    int port = 0;
    std::vector<TCRefPtr<Connection>> connections;
    std::vector<int> waitingWhenRead;
};

void readAndNoteTheQueue(TCRefPtr<Connection> connection, void* context)
{
    auto* served = static_cast<Served*>(context);
    served->connections.push_back(connection);
    connection->readAsync(
        [](const uint8_t*, size_t, void* context) {
            auto* served = static_cast<Served*>(context);
            served->waitingWhenRead.push_back(kestrintesting::waitingConnections(served->port));
        },
        served);
}

// While anything else runs on the server's thread, another user's flood refills the queue, and a
// full queue drops our handshake for a second: each wake-up empties the queue first.
TEST_F(PosixConnectionServerTest, AWakeUpTakesTheWholeQueueBeforeOursIsRead)
{
    if (!kestrintesting::OtherUserConnections::available())
        GTEST_SKIP() << "acting as another user needs root";
    TCRefPtr<PosixConnectionServer> server(new PosixConnectionServer(0));
    ASSERT_TRUE(server->start());
    Served served;
    served.port = portOf(server->getAddress());
    server->setAcceptHandler(readAndNoteTheQueue, &served);

    // Without the event loop nothing is accepted: the other user's connections wait before ours
    // and after it, many times what the kernel is asked about at once.
    constexpr int perSide = 1000;
    if (!kestrintesting::OtherUserConnections::canKeepWaiting(2 * perSide + 1))
        GTEST_SKIP() << "this system keeps fewer waiting connections (net.core.somaxconn, descriptors)";
    kestrintesting::OtherUserConnections flood(served.port);
    ASSERT_TRUE(flood.open(perSide));
    const int ours = connectTo(served.port);
    ASSERT_EQ(::send(ours, "x", 1, MSG_NOSIGNAL), 1);
    ASSERT_TRUE(flood.open(perSide));
    ASSERT_EQ(kestrintesting::waitingConnections(served.port), 2 * perSide + 1) << "net.core.somaxconn is too small";

    ASSERT_TRUE(runEventsUntil([&] { return !served.waitingWhenRead.empty(); }));
    EXPECT_EQ(served.connections.size(), 1u);
    EXPECT_EQ(served.waitingWhenRead[0], 0) << "ours was read while connections still waited in the queue";
    ::close(ours);
}

struct StopFromHandler {
    TCRefPtr<PosixConnectionServer> server;
    int calls = 0;
};

TEST_F(PosixConnectionServerTest, HandlerMayStopAndDropTheServer)
{
    StopFromHandler state;
    state.server = new PosixConnectionServer(0);
    ASSERT_TRUE(state.server->start());
    state.server->setAcceptHandler(
        [](TCRefPtr<Connection>, void* context) {
            auto* s = static_cast<StopFromHandler*>(context);
            ++s->calls;
            s->server->stop();
            s->server = nullptr; // the last reference goes inside the notification
        },
        &state);
    int client = connectTo(portOf(state.server->getAddress()));
    ASSERT_TRUE(runEventsUntil([&] { return state.calls == 1; }));
    EXPECT_TRUE(kestrintesting::runEventsPostedSoFar()); // what the stop left queued
    EXPECT_EQ(state.calls, 1);
    ::close(client);
}

} // namespace
