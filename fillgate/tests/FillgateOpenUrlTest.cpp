/*
 * Runs Fillgate::openUrl against a real server in this process, with a function in place of the
 * browser that notes the address or refuses it. Each test configures ports and opener first, calls
 * openUrl, then follows the noted address with a plain socket request, as the page would. Server
 * and settings are shared by the whole process, so the fixture resets them after each test. The
 * cases cover the normal path, a start that fails, a listener that dies and a page that cannot be
 * opened.
 */
#include "FillgateClient.h"
#include "fillgate/Fillgate.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cstdlib>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fillgatetesting;
using namespace std::string_literals;

namespace {

// Records what the browser was asked to open.
struct RecordingOpener {
    QStringList opened;
    Fillgate::Opener opener()
    {
        // Captures the recorder's address, so the recorder must outlive the configured opener.
        return [this](const QString& address) {
            opened.append(address);
            return true;
        };
    }
};

// Port 0 in the list lets the system choose a free port, which keeps tests from clashing with
// other programs.
FillgateServer::Options onPorts(std::vector<uint16_t> ports)
{
    FillgateServer::Options options;
    options.ports = std::move(ports);
    return options;
}

std::string recordAnswer(const std::string& body) { return expectedAnswer("text/html", "no-store", body); }

// Stops the process's socket that listens on 127.0.0.1 at the port, as a failure of the listener
// would: it is shut down, not closed, so its descriptor is not reused.
bool stopListening(int port)
{
    bool stopped = false;
    DIR* descriptors = ::opendir("/proc/self/fd");
    // If the directory cannot be opened the loop does not run and the result is false.
    while (const dirent* entry = descriptors ? ::readdir(descriptors) : nullptr) {
        const int fd = std::atoi(entry->d_name);
        sockaddr_in address{};
        socklen_t length = sizeof address;
        int listening = 0;
        socklen_t size = sizeof listening;
        // "." and ".." must be skipped, as atoi turns them into 0, a real descriptor. getsockname
        // fails for descriptors that are not sockets. SO_ACCEPTCONN tells the listener from
        // accepted connections, which have the same local port.
        if (entry->d_name[0] != '.' && ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0 &&
            address.sin_family == AF_INET && ntohs(address.sin_port) == port &&
            ::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening)
            stopped = ::shutdown(fd, SHUT_RDWR) == 0;
    }
    if (descriptors)
        ::closedir(descriptors);
    return stopped;
}

// The identifier of a page address ("…&b=ID").
std::string identifierOf(const QString& address) { return address.section(u'=', -1).toStdString(); }

class FillgateOpenUrlTest : public ::testing::Test {
protected:
    // Runs while m_browser still exists, so the opener pointing at it is replaced before it is
    // destroyed.
    void TearDown() override { Fillgate::configure({}, {}); }
    RecordingOpener m_browser;
};

} // namespace

TEST_F(FillgateOpenUrlTest, OpensTheFillgatePageOfTheBoundPort)
{
    Fillgate::configure(onPorts({0}), m_browser.opener());
    ASSERT_TRUE(Fillgate::openUrl(QStringLiteral("https://bank.example/login"), QStringLiteral("ann"),
                                  QStringLiteral("s3cret€")));
    ASSERT_EQ(m_browser.opened.size(), 1);
    // Captures the port in the host part, the port repeated as "a", and the identifier "b" in
    // lower-case hexadecimal without leading zeros.
    const auto match =
        QRegularExpression(
            QStringLiteral("^http://127\\.0\\.0\\.1:(\\d+)/fillgate\\.html\\?a=(\\d+)&b=([1-9a-f][0-9a-f]*)$"))
            .match(m_browser.opened[0]);
    ASSERT_TRUE(match.hasMatch()) << m_browser.opened[0].toStdString();
    const int port = match.captured(1).toInt();
    EXPECT_EQ(match.captured(2).toInt(), port);
    ASSERT_NE(Fillgate::server(), nullptr);
    EXPECT_EQ(Fillgate::server()->port(), port);

    const std::string path = "GET /getFillgateInfo/" + match.captured(3).toStdString() + " HTTP/1.1";
    // The euro sign must arrive as its three UTF-8 bytes. The s suffix keeps the zero bytes
    // between the fields; a plain literal would end at the first one.
    EXPECT_EQ(request(port, path), recordAnswer("https://bank.example/login\0ann\0s3cret\xE2\x82\xAC"s));
    // The first fetch used the record up. The refusal is also a 200 answer, so just the body tells
    // the two apart.
    EXPECT_EQ(request(port, path), recordAnswer("login info not found or already used"));
}

TEST_F(FillgateOpenUrlTest, TwoCallsMakeTwoRecordsEachFetchedOnce)
{
    Fillgate::configure(onPorts({0}), m_browser.opener());
    ASSERT_TRUE(Fillgate::openUrl(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
    ASSERT_TRUE(Fillgate::openUrl(QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")));
    ASSERT_EQ(m_browser.opened.size(), 2);
    EXPECT_NE(m_browser.opened[0], m_browser.opened[1]);
    const int port = Fillgate::server()->port();
    const auto fetch = [&](const QString& address) {
        return request(port, "GET /getFillgateInfo/" + identifierOf(address) + " HTTP/1.1");
    };
    // Fetched in the opposite order to their making, so an answer must follow the identifier and
    // not the order of the records.
    EXPECT_EQ(fetch(m_browser.opened[1]), recordAnswer("d\0e\0f"s));
    EXPECT_EQ(fetch(m_browser.opened[0]), recordAnswer("a\0b\0c"s));
    EXPECT_EQ(fetch(m_browser.opened[0]), recordAnswer("login info not found or already used"));
}

TEST_F(FillgateOpenUrlTest, IdentifierWithTheTopBitSetIsWrittenInSixteenDigits)
{
    FillgateServer::Options options = onPorts({0});
    // Read as a signed number this identifier would be negative; the page address must carry the
    // plain unsigned digits, and the server must read them back to the same record.
    options.ids = [] { return uint64_t(0x800000000000000f); };
    Fillgate::configure(options, m_browser.opener());
    ASSERT_TRUE(Fillgate::openUrl(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
    const int port = Fillgate::server()->port();
    // value(0) gives an empty string when nothing was opened, so the check fails instead of
    // reading past the list. arg fills both places marked %1.
    EXPECT_EQ(m_browser.opened.value(0),
              QStringLiteral("http://127.0.0.1:%1/fillgate.html?a=%1&b=800000000000000f").arg(port));
    EXPECT_EQ(request(port, "GET /getFillgateInfo/800000000000000f HTTP/1.1"), recordAnswer("a\0b\0c"s));
}

TEST_F(FillgateOpenUrlTest, FailedStartOpensTheSiteAndTriesAgainNextTime)
{
    // A port the test holds, so that the only port of the list cannot be bound.
    const int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The port stays 0, so bind picks a free one. getsockname can read it back only after that.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(holder, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(holder, 1), 0);
    ASSERT_EQ(::getsockname(holder, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const uint16_t port = ntohs(address.sin_port);

    Fillgate::configure(onPorts({port}), m_browser.opener());
    // False although the opener itself reports success: the site was opened, but without Fillgate.
    EXPECT_FALSE(Fillgate::openUrl(QStringLiteral("https://site.example/"), QStringLiteral("u"), QStringLiteral("p")));
    // The browser gets the site's own address, so the user still reaches the page and can log in
    // by hand.
    EXPECT_EQ(m_browser.opened, QStringList{QStringLiteral("https://site.example/")});
    EXPECT_EQ(Fillgate::server(), nullptr);

    // The port is free again: the next call starts the server and goes through Fillgate.
    ::close(holder);
    // The failure was not remembered: the same settings now bind the freed port.
    EXPECT_TRUE(Fillgate::openUrl(QStringLiteral("https://site.example/"), QStringLiteral("u"), QStringLiteral("p")));
    ASSERT_EQ(m_browser.opened.size(), 2);
    EXPECT_TRUE(m_browser.opened[1].startsWith(QStringLiteral("http://127.0.0.1:%1/fillgate.html?a=%1&b=").arg(port)));
    // Neither address may name port 0, which would mean that the port was used without a bound
    // server.
    for (const QString& address : m_browser.opened)
        EXPECT_FALSE(address.contains(QStringLiteral(":0/")));
}

TEST_F(FillgateOpenUrlTest, AServerThatStoppedListeningIsReplacedBeforeTheBrowserIsTold)
{
    Fillgate::configure(onPorts({0}), m_browser.opener());
    ASSERT_TRUE(Fillgate::openUrl(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
    const int first = Fillgate::server()->port();
    // The server object still exists at this point; just its listening socket has stopped working.
    ASSERT_TRUE(stopListening(first));

    ASSERT_TRUE(Fillgate::openUrl(QStringLiteral("d"), QStringLiteral("e"), QStringLiteral("f")));
    ASSERT_EQ(m_browser.opened.size(), 2);
    // Read again, since the replacement chose its own port. The two ports are not compared, as the
    // system may hand out the same one.
    const int second = Fillgate::server()->port();
    EXPECT_TRUE(m_browser.opened[1].startsWith(QStringLiteral("http://127.0.0.1:%1/").arg(second)));
    // Fetching the record shows that it is in the new server's table, not left in the one that was
    // replaced.
    EXPECT_EQ(request(second, "GET /getFillgateInfo/" + identifierOf(m_browser.opened[1]) + " HTTP/1.1"),
              recordAnswer("d\0e\0f"s));
}

TEST_F(FillgateOpenUrlTest, PageThatCannotBeOpenedDropsTheRecord)
{
    // Stands for a browser that cannot be started. The page would never ask for the record, so
    // openUrl has to remove it rather than leave the password stored until it expires.
    Fillgate::configure(onPorts({0}), [](const QString&) { return false; });
    EXPECT_FALSE(Fillgate::openUrl(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")));
    // The server goes on running after the failure; just the record is gone.
    EXPECT_EQ(Fillgate::server()->fillgateLoginInfos().count(), 0u);
}
