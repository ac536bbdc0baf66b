/*
 * Checks how the owner of the other end of a loopback TCP connection is found, and whether a
 * connection or a listening port counts as one's own. Tests make real connections to a Listener,
 * then ask the kernel in two ways that must agree. They cover peers that are open, closed, still
 * connecting, using IPv6 or run by another user. Cases that act as another user are skipped where
 * that isn't possible.
 */
#include "base/posix/LoopbackPeer.h"
#include "base/posix/SocketOwnerLookup.h"
#include "base/testing/OtherUserClient.h"
#include "base/testing/OtherUserConnections.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <optional>
#include <span>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using platformlibposix::areOwnUsersConnections;
using platformlibposix::isListeningHereOnLoopback;
using platformlibposix::SocketOwnerAnswer;

namespace {

// A socket listening on 127.0.0.1 at a port the system chose.
class Listener {
public:
    // The backlog limits how many finished connections may wait for accept, which some tests use
    // to fill the queue or to hold many clients.
    explicit Listener(int backlog = 8)
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still 0, so bind lets the system choose a free one, and
        // getsockname then overwrites address with the real port.
        if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(m_socket, backlog) != 0 ||
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            ADD_FAILURE() << "cannot listen";
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { close(); }
    // Resetting the descriptor to -1 lets a test close early: the destructor's second call then
    // does nothing, instead of closing a number the system may have reused.
    void close()
    {
        if (m_socket >= 0)
            ::close(m_socket);
        m_socket = -1;
    }
    uint16_t port() const { return m_port; }
    int accept() { return ::accept4(m_socket, nullptr, nullptr, SOCK_CLOEXEC); }
    int socket() const { return m_socket; }

private:
    int m_socket = -1;
    uint16_t m_port = 0;
};

// Connects before anyone calls accept: the kernel completes the handshake and queues the
// connection, so one thread can play both sides.
int connectIPv4(uint16_t port)
{
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return client;
}

// The two ways of asking the kernel; both must give the same owners.
using Lookup = SocketOwnerAnswer (*)(const sockaddr_in& socketAddress, const sockaddr_in& peerAddress);
// Tests loop over this table, so each expectation is checked against both lookups and a failure
// names the one at fault.
const std::pair<const char*, Lookup> lookups[] = {
    {"socket diagnostics", platformlibposix::ownerFromSocketDiag},
    {"socket tables", platformlibposix::ownerFromSocketTables},
};

// The addresses of an accepted socket's peer and of its own end.
std::pair<sockaddr_in, sockaddr_in> endsOf(int accepted)
{
    // Seen from the accepted socket, the peer is the client's address and port, and ours is the
    // listener's.
    sockaddr_in peer{}, ours{};
    socklen_t peerLength = sizeof peer, oursLength = sizeof ours;
    EXPECT_EQ(::getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &peerLength), 0);
    EXPECT_EQ(::getsockname(accepted, reinterpret_cast<sockaddr*>(&ours), &oursLength), 0);
    return {peer, ours};
}

// The owner of the peer of an accepted socket, asked one way.
std::optional<uid_t> peerOwner(Lookup lookup, int accepted)
{
    const auto [peer, ours] = endsOf(accepted);
    // The socket sought is the client's, so the client's address goes first as that socket's own
    // and the listener's second as its peer. Swapped, they would describe our accepted socket.
    const SocketOwnerAnswer answer = lookup(peer, ours);
    // "Answered" and "owner" are separate: a lookup that worked but found no owning socket is
    // answered with an empty owner.
    EXPECT_TRUE(answer.answered);
    return answer.owner;
}

// Whether the servers take an accepted connection for their user's own.
bool servedAsOurs(int accepted)
{
    const auto [peer, ours] = endsOf(accepted);
    // The function takes many connections at once, so a single one is passed as spans of length
    // one and the only result is read back.
    return areOwnUsersConnections(std::span(&accepted, 1), std::span(&peer, 1), ours).front();
}

} // namespace

TEST(LoopbackPeer, OurOwnConnectionIsOurs)
{
    Listener listener;
    const int client = connectIPv4(listener.port());
    const int accepted = listener.accept();
    ASSERT_GE(accepted, 0);
    for (const auto& [name, lookup] : lookups)
        EXPECT_EQ(peerOwner(lookup, accepted), ::geteuid()) << name;
    EXPECT_TRUE(servedAsOurs(accepted));

    // Closed by its process, the peer's socket belongs to nobody.
    ::close(client);
    for (const auto& [name, lookup] : lookups)
        EXPECT_EQ(peerOwner(lookup, accepted), std::nullopt) << name;
    EXPECT_FALSE(servedAsOurs(accepted));
    ::close(accepted);
}

// A socket that has taken over the address pair of a connection reset while it waited to be
// accepted is still connecting: it is nobody's peer, whoever owns it.
TEST(LoopbackPeer, ASocketStillConnectingIsNobodysPeer)
{
    // A full queue drops the handshake: the client keeps trying, in SYN_SENT.
    Listener listener(0);
    // Linux still queues one connection at a backlog of 0. This one is never accepted, so it keeps
    // the queue full for the next.
    const int first = connectIPv4(listener.port());
    // Without the non-blocking flag, connect would hang here while the handshake is retried; with
    // it, the call returns at once with EINPROGRESS.
    const int connecting = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(listener.port());
    server.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_NE(::connect(connecting, reinterpret_cast<sockaddr*>(&server), sizeof server), 0);
    ASSERT_EQ(errno, EINPROGRESS);
    sockaddr_in client{};
    socklen_t length = sizeof client;
    // The kernel picks the client's port when connect starts, so the address pair exists before
    // any connection does.
    ASSERT_EQ(::getsockname(connecting, reinterpret_cast<sockaddr*>(&client), &length), 0);
    for (const auto& [name, lookup] : lookups) {
        // The pair matches a socket we own, so an answer based on the addresses alone would name
        // us; the socket's state has to be considered too.
        const SocketOwnerAnswer answer = lookup(client, server);
        EXPECT_TRUE(answer.answered) << name;
        EXPECT_EQ(answer.owner, std::nullopt) << name;
    }
    ::close(connecting);
    ::close(first);
}

TEST(LoopbackPeer, AnIPv6SocketSpeakingIPv4IsFoundToo)
{
    const int client = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (client < 0)
        GTEST_SKIP() << "no IPv6 on this machine";
    Listener listener;
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(listener.port());
    // The mapped address makes an IPv6 socket speak IPv4. The listener sees an ordinary IPv4 peer,
    // but the kernel lists the client among IPv6 sockets, so a search of IPv4 sockets alone would
    // miss it.
    ASSERT_EQ(::inet_pton(AF_INET6, "::ffff:127.0.0.1", &address.sin6_addr), 1);
    ASSERT_EQ(::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const int accepted = listener.accept();
    for (const auto& [name, lookup] : lookups)
        EXPECT_EQ(peerOwner(lookup, accepted), ::geteuid()) << name;
    ::close(client);
    ::close(accepted);
}

TEST(LoopbackPeer, AnotherUsersConnectionIsTheirs)
{
    if (!kestrintesting::OtherUserClient::available())
        GTEST_SKIP() << "acting as another user needs root";
    Listener listener;
    kestrintesting::OtherUserClient other(listener.port(), "hello");
    const int accepted = listener.accept();
    ASSERT_GE(accepted, 0);
    for (const auto& [name, lookup] : lookups)
        EXPECT_EQ(peerOwner(lookup, accepted), kestrintesting::OtherUserClient::uid) << name;
    // Here an owner is found but is a different user, which must lead to the same refusal as
    // finding no owner.
    EXPECT_FALSE(servedAsOurs(accepted));
    ::close(accepted);
    EXPECT_TRUE(other.waitDone());
}

TEST(LoopbackPeer, PeersAskedTogetherGetEachItsOwnAnswer)
{
    if (!kestrintesting::OtherUserConnections::available())
        GTEST_SKIP() << "acting as another user needs root";
    // More answers than one read takes: ours and another user's in turn, and one of ours closed.
    Listener listener(256);
    kestrintesting::OtherUserConnections other(listener.port());
    std::vector<int> clients;
    std::vector<bool> expected;
    // All 150 connections are made before the first accept, which the backlog of 256 leaves room
    // for.
    for (int i = 0; i < 150; ++i) {
        // Remainders 0 and 2 are ours and 1 is the other user's, giving 100 and 50, interleaved so
        // that an answer put in the wrong place would show.
        const bool ours = i % 3 != 1;
        if (ours)
            clients.push_back(connectIPv4(listener.port()));
        else
            ASSERT_TRUE(other.open(1));
        expected.push_back(ours);
    }
    ::close(clients.front());
    // The client just closed is connection 0, so its slot changes from ours to nobody's.
    expected.front() = false;

    std::vector<sockaddr_in> peers(expected.size());
    std::vector<int> accepted;
    sockaddr_in ours{};
    for (sockaddr_in& peer : peers) {
        socklen_t length = sizeof peer;
        // Waiting connections are accepted in the order they were made, which keeps accepted,
        // peers and expected in step, index by index.
        accepted.push_back(::accept4(listener.socket(), reinterpret_cast<sockaddr*>(&peer), &length, SOCK_CLOEXEC));
        ASSERT_GE(accepted.back(), 0);
    }
    socklen_t length = sizeof ours;
    // Every client connected to the same address and port, so the local end of the first accepted
    // socket serves for all.
    ASSERT_EQ(::getsockname(accepted.front(), reinterpret_cast<sockaddr*>(&ours), &length), 0);
    EXPECT_EQ(areOwnUsersConnections(accepted, peers, ours), expected);
    for (int descriptor : accepted)
        ::close(descriptor);
    // Starts at 1 because client 0 was closed above; closing its number again could hit a
    // descriptor that has since reused it.
    for (size_t i = 1; i < clients.size(); ++i)
        ::close(clients[i]);
}

TEST(LoopbackPeer, AListeningPortIsOursOnlyWhileWeListen)
{
    Listener listener;
    EXPECT_TRUE(isListeningHereOnLoopback(listener.port()));
    const uint16_t port = listener.port();
    listener.close();
    EXPECT_FALSE(isListeningHereOnLoopback(port));

    // Another process listening on a port: not ours.
    int ready[2], release[2];
    // The ready pipe carries the child's port to the parent; the release pipe keeps the child
    // listening until the parent has asked its question.
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(release), 0);
    const pid_t child = ::fork();
    // The child must drop its own copy of the write end of release: while that stayed open, its
    // read would never see the end of the pipe, and waitpid would hang.
    if (child == 0) {
        ::close(release[1]);
        Listener theirs;
        const uint16_t theirPort = theirs.port();
        (void)!::write(ready[1], &theirPort, sizeof theirPort);
        char byte;
        (void)!::read(release[0], &byte, 1);
        ::_exit(0);
    }
    uint16_t theirPort = 0;
    // Blocks until the child has written its port, which it does only after its listener is set
    // up.
    ASSERT_EQ(::read(ready[0], &theirPort, sizeof theirPort), ssize_t(sizeof theirPort));
    // The child runs as the same user, so the answer depends on which process listens, not on
    // whose it is.
    EXPECT_FALSE(isListeningHereOnLoopback(theirPort));
    ::close(release[1]);
    ::waitpid(child, nullptr, 0);
    // Only three are left, since release[1] was closed above to let the child go.
    for (int descriptor : {ready[0], ready[1], release[0]})
        ::close(descriptor);
}
