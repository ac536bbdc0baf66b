/*
 * Drives a PosixConnection over one end of a local socket pair while the test plays the peer on
 * the other end with plain system calls. Asynchronous reads and writes only start work; their
 * callbacks arrive when the test turns the event loop, and record what they got in a shared
 * Pieces. A test must therefore start the operation, run the loop until the record changes, and
 * only then check it.
 */
#include "base/posix/PosixConnection.h"
#include "base/TCRefPtr.h"
#include "base/testing/EventLoopTesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using cpplib::TCRefPtr;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;
using platformlibposix::PosixConnection;

namespace {

// The pieces a connection hands out, and how often it called back.
struct Pieces {
    // One entry for each callback, so an empty piece, which marks the end of the stream, differs
    // from no callback at all.
    std::vector<std::string> lines;
    size_t sent = 0;
    int writes = 0;
};

// The piece is copied by its length, as the bytes need not end in a null.
void onPiece(const uint8_t* bytes, size_t length, void* context)
{
    static_cast<Pieces*>(context)->lines.emplace_back(reinterpret_cast<const char*>(bytes), length);
}

void onWritten(size_t sent, void* context)
{
    auto* pieces = static_cast<Pieces*>(context);
    pieces->sent = sent;
    ++pieces->writes;
}

class PosixConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
        // The connection takes over this descriptor and closes it; the fixture keeps only the
        // other end.
        connection = new PosixConnection(pair[0]);
        peer = pair[1];
    }
    void TearDown() override
    {
        // Tests that close the peer themselves set it to -1, which keeps the descriptor from being
        // closed twice.
        if (peer >= 0)
            ::close(peer);
    }
    // MSG_NOSIGNAL turns a send to a closed end into a result of -1; otherwise SIGPIPE would end
    // the test program.
    ssize_t send(const std::string& text) { return ::send(peer, text.data(), text.size(), MSG_NOSIGNAL); }
    // Reads one line piece, starting the read and turning the loop until it arrives.
    std::string nextPiece()
    {
        // Pieces pile up over a test, so a new one is recognised by growth from this count and not
        // by the list being non-empty.
        size_t before = pieces.lines.size();
        EXPECT_TRUE(connection->readLineAsync(onPiece, &pieces));
        EXPECT_TRUE(runEventsUntil([&] { return pieces.lines.size() > before; }));
        return pieces.lines.size() > before ? pieces.lines.back() : std::string("<none>");
    }

    TCRefPtr<PosixConnection> connection;
    int peer = -1;
    Pieces pieces;
};

TEST_F(PosixConnectionTest, LineEndingInCRIsCompletedByTheNextLF)
{
    send("GET / HTTP/1.1\r");
    EXPECT_TRUE(connection->readLineAsync(onPiece, &pieces));
    runEventsFor(50); // the CR alone arrives and is kept
    EXPECT_TRUE(pieces.lines.empty());
    send("\nHost: x\r\n");
    ASSERT_TRUE(runEventsUntil([&] { return !pieces.lines.empty(); }));
    EXPECT_EQ(pieces.lines[0], "GET / HTTP/1.1\r\n");
    EXPECT_EQ(nextPiece(), "Host: x\r\n"); // the header line was left unread
}

TEST_F(PosixConnectionTest, LongLineArrivesInPiecesOf1024Bytes)
{
    send(std::string(2998, 'a') + "\r\n");
    EXPECT_EQ(nextPiece(), std::string(1024, 'a'));
    EXPECT_EQ(nextPiece(), std::string(1024, 'a'));
    // The line has 2998 + 2 = 3000 bytes. Two pieces take 2048, which leaves 952: 950 letters and
    // the line ending.
    EXPECT_EQ(nextPiece(), std::string(950, 'a') + "\r\n");

    // A CR that fills a piece is still joined with the LF that follows it.
    send(std::string(1023, 'b') + "\r\nnext\r\n");
    // 1023 letters and the CR make exactly 1024 bytes, so the piece is full before the LF. The LF
    // then comes as a piece of its own and ends that line, leaving "next" untouched.
    EXPECT_EQ(nextPiece(), std::string(1023, 'b') + "\r");
    EXPECT_EQ(nextPiece(), "\n");
    EXPECT_EQ(nextPiece(), "next\r\n");
}

TEST_F(PosixConnectionTest, PeerClosingEndsTheLineWithWhatArrived)
{
    send("partial");
    ::close(peer);
    peer = -1;
    EXPECT_EQ(nextPiece(), "partial");
    // Once the rest has been handed out, a read on the closed stream still calls back, with length
    // zero.
    EXPECT_EQ(nextPiece(), "");
}

TEST_F(PosixConnectionTest, OneReadAndOneWriteAtATime)
{
    EXPECT_TRUE(connection->readLineAsync(onPiece, &pieces));
    EXPECT_FALSE(connection->readLineAsync(onPiece, &pieces));
    // Line reads and plain reads share the one pending place, so either kind blocks the other. A
    // write has its own place and is accepted beside the read.
    EXPECT_FALSE(connection->readAsync(onPiece, &pieces));
    EXPECT_TRUE(connection->writeAsync("a", 1, onWritten, &pieces));
    EXPECT_FALSE(connection->writeAsync("b", 1, onWritten, &pieces));
    EXPECT_EQ(pieces.writes, 0); // never inside the call
    ASSERT_TRUE(runEventsUntil([&] { return pieces.writes == 1; }));
    EXPECT_EQ(pieces.sent, 1u);
}

TEST_F(PosixConnectionTest, ReadAsyncHandsOutWhatIsWaiting)
{
    send("some bytes");
    EXPECT_TRUE(connection->readAsync(onPiece, &pieces));
    ASSERT_TRUE(runEventsUntil([&] { return !pieces.lines.empty(); }));
    EXPECT_EQ(pieces.lines[0], "some bytes");
}

TEST_F(PosixConnectionTest, LargeWriteCompletesOnceWithEveryByte)
{
    // 8 MiB is far more than a socket normally buffers, so the write has to go on in several steps
    // as the peer drains it.
    std::string data(8 * 1024 * 1024, 'x');
    // Each block of 4096 bytes starts with its own letter: block 0 with a, block 1 with b, block
    // 26 with a again. A lost or swapped block then shows up in the comparison.
    for (size_t i = 0; i < data.size(); i += 4096)
        data[i] = char('a' + (i / 4096) % 26);
    std::string received;
    // The peer has to read on another thread, because this one is busy turning the loop that
    // continues the write.
    std::thread reader([&] {
        char buffer[65536];
        ssize_t n;
        while (received.size() < data.size() && (n = ::read(peer, buffer, sizeof buffer)) > 0)
            received.append(buffer, n);
    });
    EXPECT_TRUE(connection->writeAsync(data.data(), data.size(), onWritten, &pieces));
    EXPECT_TRUE(runEventsUntil([&] { return pieces.writes > 0; }));
    // The join must come before received is compared, since the reader may still be appending
    // after the write has completed.
    reader.join();
    EXPECT_EQ(pieces.writes, 1);
    EXPECT_EQ(pieces.sent, data.size());
    EXPECT_TRUE(received == data);
}

TEST_F(PosixConnectionTest, WritingToAClosedPeerFailsWithoutASignal)
{
    ::close(peer);
    peer = -1;
    std::string data(4 * 1024 * 1024, 'x');
    EXPECT_TRUE(connection->writeAsync(data.data(), data.size(), onWritten, &pieces));
    ASSERT_TRUE(runEventsUntil([&] { return pieces.writes > 0; }));
    // The failure is reported through the same callback, as a count below the requested size; the
    // reason is left in getLastError.
    EXPECT_LT(pieces.sent, data.size());
    EXPECT_EQ(connection->getLastError(), EPIPE);
}

TEST_F(PosixConnectionTest, CloseDropsPendingWorkAndRefusesMore)
{
    EXPECT_TRUE(connection->readLineAsync(onPiece, &pieces));
    EXPECT_TRUE(connection->close());
    EXPECT_EQ(send("late\r\n"), -1); // the connection's end is gone
    runEventsFor(50);
    EXPECT_TRUE(pieces.lines.empty());
    EXPECT_FALSE(connection->isValid());
    EXPECT_FALSE(connection->close());
    EXPECT_FALSE(connection->readLineAsync(onPiece, &pieces));
    EXPECT_FALSE(connection->writeAsync("a", 1, onWritten, &pieces));
    size_t count = 0;
    char byte;
    EXPECT_FALSE(connection->read(&byte, 1, count));
    EXPECT_FALSE(connection->isReadable());
}

TEST_F(PosixConnectionTest, PlainReadAndWriteAndReadiness)
{
    EXPECT_FALSE(connection->isReadable());
    EXPECT_TRUE(connection->isWritable());
    send("ping");
    EXPECT_TRUE(connection->isReadable());
    char buffer[16];
    size_t count = 0;
    ASSERT_TRUE(connection->read(buffer, sizeof buffer, count));
    EXPECT_EQ(std::string(buffer, count), "ping");
    ASSERT_TRUE(connection->write("pong", 4, count));
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(::read(peer, buffer, sizeof buffer), 4);
    ::close(peer);
    peer = -1;
    ASSERT_TRUE(connection->read(buffer, sizeof buffer, count));
    // The end of the stream is a successful read of zero bytes, not a failed one.
    EXPECT_EQ(count, 0u); // the peer has closed
}

TEST_F(PosixConnectionTest, HighDescriptorNumbersWork)
{
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Descriptor 1500 lies beyond the 1024 that an fd_set holds with glibc, so code waiting with
    // select could not handle it.
    const int high = 1500;
    if (limit.rlim_cur <= rlim_t(high)) {
        rlimit raised = limit;
        // The limit is one more than the highest usable number, so descriptor 1500 needs a limit
        // of at least 1501. A hard limit below that skips the test.
        raised.rlim_cur = std::min<rlim_t>(limit.rlim_max, high + 1);
        if (raised.rlim_cur <= rlim_t(high) || ::setrlimit(RLIMIT_NOFILE, &raised) != 0)
            GTEST_SKIP() << "cannot open descriptor " << high;
    }
    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // After the copy the low number is closed, so the high one alone stands for this end of the
    // pair.
    ASSERT_EQ(::dup2(pair[0], high), high);
    ::close(pair[0]);
    TCRefPtr<PosixConnection> wide(new PosixConnection(high));
    EXPECT_TRUE(wide->isValid());
    EXPECT_TRUE(wide->isWritable());
    ASSERT_EQ(::write(pair[1], "line\r\n", 6), 6);
    EXPECT_TRUE(wide->isReadable());
    EXPECT_TRUE(wide->readLineAsync(onPiece, &pieces));
    ASSERT_TRUE(runEventsUntil([&] { return !pieces.lines.empty(); }));
    EXPECT_EQ(pieces.lines[0], "line\r\n");
    wide = nullptr;
    ::close(pair[1]);
    ::setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace
