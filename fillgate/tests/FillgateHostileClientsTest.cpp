// The Fillgate server hands out passwords on a loopback port every local process can reach:
// another user, a web page in the user's browser, a flood of connections, an endless request
// line and a process out of descriptors must neither take a record nor stop the server.
#include "FillgateClient.h"
#include "base/testing/ListenQueue.h"
#include "base/testing/OtherUserClient.h"
#include "base/testing/OtherUserConnections.h"
#include "base/testing/ThreadCount.h"
#include "fillgate/FillgateServer.h"

#include <QString>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace fillgatetesting;
using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

// The record table's clock, which the server's thread asks in each record look-up: the first
// look-up made there is held until released, and the next notes how many connections then wait
// in the listener's queue.
class LookUpGate {
public:
    FillgateLoginInfos::Clock clock()
    {
        return [this] {
            if (std::this_thread::get_id() != m_testThread)
                lookUp();
            return std::chrono::steady_clock::now();
        };
    }
    void watchListener(int port) { m_port = port; }
    // Whether the server's thread is held; false when it did not come within the limit.
    bool waitHeld()
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, 30s, [&] { return m_lookUps > 0; });
    }
    void release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    // -1 until the second look-up.
    int waitingAtNextLookUp()
    {
        std::lock_guard lock(m_mutex);
        return m_waitingAtNextLookUp;
    }

private:
    void lookUp()
    {
        std::unique_lock lock(m_mutex);
        if (++m_lookUps == 1) {
            m_changed.notify_all();
            // Bounded, so that a failed test does not hold the server for good.
            m_changed.wait_for(lock, 60s, [&] { return m_released; });
        } else if (m_lookUps == 2) {
            m_waitingAtNextLookUp = kestrintesting::waitingConnections(m_port);
        }
    }

    const std::thread::id m_testThread = std::this_thread::get_id();
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    int m_lookUps = 0;
    bool m_released = false;
    int m_waitingAtNextLookUp = -1;
};

class FillgateHostileClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillgateServer::Options options;
        options.ports = {0};
        m_server = std::make_unique<FillgateServer>(options);
        ASSERT_TRUE(m_server->start());
        port = m_server->port();
        id = m_server->fillgateLoginInfos().addUrl("https://bank.example/", "ann", "s3cret");
    }

    std::string recordLine() const
    {
        return "GET /getFillgateInfo/" + QString::number(id, 16).toStdString() + " HTTP/1.1";
    }
    std::string record() const
    {
        return expectedAnswer("text/html", "no-store", "https://bank.example/\0ann\0s3cret"s);
    }
    size_t records() { return m_server->fillgateLoginInfos().count(); }

    void TearDown() override { m_gate.release(); }

    // Made before the server, whose thread may be held in it.
    LookUpGate m_gate;
    std::unique_ptr<FillgateServer> m_server;
    int port = 0;
    uint64_t id = 0;
};

} // namespace

TEST_F(FillgateHostileClients, AnotherUsersRequestGetsNothing)
{
    if (!kestrintesting::OtherUserClient::available())
        GTEST_SKIP() << "acting as another user needs root";
    // The page address, with the record's identifier, is on the browser's command line for every
    // user to read.
    kestrintesting::OtherUserClient other(port, requestHead(port, recordLine()));
    ASSERT_TRUE(other.waitDone());
    EXPECT_TRUE(other.connected());
    EXPECT_EQ(other.received(), "");
    EXPECT_EQ(records(), 1u);
    EXPECT_EQ(request(port, recordLine()), record());
}

TEST_F(FillgateHostileClients, WebPagesAndOtherHostNamesAreRefused)
{
    const std::string own = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
    const std::pair<std::string, std::string> refused[] = {
        {own + "Origin: https://evil.example\r\n", "403 Forbidden"},
        {own + "Origin: null\r\n", "403 Forbidden"},                                        // a sandboxed frame, a file
        {"Host: evil.example:" + std::to_string(port) + "\r\n", "421 Misdirected Request"}, // DNS rebinding
        {"", "400 Bad Request"},
    };
    for (const auto& [headers, status] : refused) {
        FillgateClient client(port);
        client.send(recordLine() + "\r\n" + headers + "\r\n");
        EXPECT_EQ(client.readAnswer().substr(0, 11 + status.size()), "HTTP/1.0 " + status + "\r\n") << headers;
        EXPECT_EQ(records(), 1u) << headers;
    }
    // The extension asks from its own origin.
    EXPECT_EQ(request(port, recordLine(), "Origin: chrome-extension://abcdefghijklmnopabcdefghijklmnop\r\n"), record());
}

TEST_F(FillgateHostileClients, HeldConnectionsCostNoThreadsAndLeaveARequestServed)
{
    const size_t threadsBefore = kestrintesting::threadsOfThisProcess();
    std::vector<std::unique_ptr<FillgateClient>> flood;
    for (int i = 0; i < 300; ++i) {
        flood.push_back(std::make_unique<FillgateClient>(port));
        ASSERT_TRUE(flood.back()->connected());
        if (i % 2)
            flood.back()->send("GET /fillgate.css HT"); // a request that never ends
    }
    EXPECT_EQ(request(port, recordLine()), record());
    EXPECT_LE(kestrintesting::threadsOfThisProcess(), threadsBefore + 2) << "a thread per held connection";
}

TEST_F(FillgateHostileClients, AnotherUsersConnectFloodLeavesTheOwnersRequestsServed)
{
    if (!kestrintesting::OtherUserConnections::available())
        GTEST_SKIP() << "acting as another user needs root";
    // The owner's request amid another user's flood: a thousand of their connections wait in the
    // accept queue before the owner's and a thousand after it, many times what the server asks
    // the kernel about at once. The queue holds them: it is as deep as the system allows (4096 by
    // default).
    constexpr int perSide = 1000;
    if (!kestrintesting::OtherUserConnections::canKeepWaiting(2 * perSide + 1))
        GTEST_SKIP() << "this system keeps fewer waiting connections (net.core.somaxconn, descriptors)";
    FillgateServer::Options options;
    options.ports = {0};
    options.clock = m_gate.clock();
    m_server = std::make_unique<FillgateServer>(options);
    ASSERT_TRUE(m_server->start());
    port = m_server->port();
    m_gate.watchListener(port);

    // A first request holds the server's thread in its look-up, and the table's lock, while the
    // queue fills.
    const uint64_t first = m_server->fillgateLoginInfos().addUrl("https://first.example/", "ann", "first");
    id = m_server->fillgateLoginInfos().addUrl("https://bank.example/", "ann", "s3cret");
    FillgateClient holder(port);
    holder.send(requestHead(port, "GET /getFillgateInfo/" + QString::number(first, 16).toStdString() + " HTTP/1.1"));
    ASSERT_TRUE(m_gate.waitHeld());
    kestrintesting::OtherUserConnections flood(port);
    ASSERT_TRUE(flood.open(perSide));
    FillgateClient owner(port);
    owner.send(requestHead(port, recordLine()));
    ASSERT_TRUE(flood.open(perSide));
    ASSERT_EQ(kestrintesting::waitingConnections(port), 2 * perSide + 1) << "net.core.somaxconn is too small";
    m_gate.release();

    EXPECT_EQ(holder.readAnswer(), expectedAnswer("text/html", "no-store", "https://first.example/\0ann\0first"s));
    EXPECT_EQ(owner.readAnswer(), record());
    // An event order, not a time: the queue was emptied before the owner's request was read, so
    // that a flood goes on finding room in it while requests are served.
    EXPECT_EQ(m_gate.waitingAtNextLookUp(), 0) << "the owner's request was read while connections waited in the queue";
}

TEST_F(FillgateHostileClients, AnEndlessRequestLineIsRefusedWithoutReadingItAll)
{
    FillgateClient client(port);
    std::thread sender([&] { client.send("GET /" + std::string(8 << 20, 'a')); }); // stops when closed
    const std::string answer = client.readUntilClosed(30s);
    sender.join();
    EXPECT_EQ(answer.substr(0, 26), "HTTP/1.0 400 Bad Request\r\n");
    EXPECT_EQ(request(port, recordLine()), record());
}

TEST_F(FillgateHostileClients, OutOfDescriptorsTheListenerRestsAndGoesOn)
{
    // Each step of serving is taken once beforehand: the sanitizers check an object's type the
    // first time with a descriptor of their own, which will not be there. A connection ends after
    // its answer reached the client, so the first one's end is only sure once the server, which
    // works in order, has answered a second; that one's end may come late, but takes no new step.
    for (int warmUp = 0; warmUp < 2; ++warmUp)
        EXPECT_EQ(request(port, "GET /fillgate.css HTTP/1.1").substr(0, 17), "HTTP/1.1 200 OK\r\n");
    const int waiting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(waiting, 0);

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

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = ::connect(waiting, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (m_server->failedAccepts() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(5ms);
    const int failed = m_server->failedAccepts();
    for (int fd : fillers)
        ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved);

    ASSERT_TRUE(connected);
    EXPECT_GE(failed, 1);
    const std::string head = requestHead(port, recordLine());
    ASSERT_EQ(::send(waiting, head.data(), head.size(), MSG_NOSIGNAL), ssize_t(head.size()));
    std::string answer;
    char buffer[4096];
    for (ssize_t n; answer.size() < record().size() && (n = ::recv(waiting, buffer, sizeof buffer, 0)) > 0;)
        answer.append(buffer, size_t(n));
    ::close(waiting);
    EXPECT_EQ(answer, record()) << "the connection that waited through the shortage is served";
    EXPECT_EQ(request(port, "GET /fillgate.css HTTP/1.1").substr(0, 17), "HTTP/1.1 200 OK\r\n");
}
