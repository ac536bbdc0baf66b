/*
 * Runs a real FillgateServer on a system-chosen port and compares its answers byte for byte with
 * the expected HTTP text. The fixture starts a server before each test; a test that needs other
 * identifiers, another resource root or a shorter time-out calls startServer again with changed
 * options. Login records go in through fillgateLoginInfos() on the test's thread and come out
 * through HTTP requests for their hexadecimal identifier. Time for the records is the fixture's
 * own counter, so expiry is tested without waiting.
 */
#include "fillgate/FillgateServer.h"
#include "FillgateClient.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace fillgatetesting;
using namespace std::string_literals;
using namespace std::chrono_literals;

namespace {

const std::string notFound = "login info not found or already used";

// Reads the file from the Qt resources compiled into the test program, so the expected body
// follows the bundle's contents. A name that is absent fails the test.
std::string resource(const char* name)
{
    QFile file(QStringLiteral(":/bundle/") + QLatin1String(name));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll().toStdString();
}

// The text is inserted as it stands, so a caller whose line holds markup characters must pass it
// already escaped.
std::string unexpected(const std::string& shown)
{
    return expectedAnswer("text/html", "max-age=3600",
                          "<html><body>Unexpected request to Kestrin Web Server:<br/>" + shown + "</body></html>");
}

class FillgateServerTest : public ::testing::Test {
protected:
    FillgateServer::Options options()
    {
        FillgateServer::Options options;
        options.ports = {0};
        // The clock stands still until a test advances m_seconds. The counter is atomic because
        // the server may read it from its own thread.
        options.clock = [this] {
            return std::chrono::steady_clock::time_point(std::chrono::seconds(m_seconds.load()));
        };
        return options;
    }
    // Replaces any running server. The new one is built before the old one is destroyed, and
    // references into the old server's table are invalid afterwards. A failed assertion here
    // leaves only this helper, not the calling test.
    void startServer(FillgateServer::Options options)
    {
        m_server = std::make_unique<FillgateServer>(std::move(options));
        ASSERT_TRUE(m_server->start());
        ASSERT_NE(m_server->port(), 0);
    }
    void SetUp() override { startServer(options()); }

    std::string get(const std::string& path) { return request(m_server->port(), "GET " + path + " HTTP/1.1"); }
    // Lower-case digits without prefix or leading zeros: 0x1f gives "1f".
    std::string hex(uint64_t id) { return QString::number(id, 16).toStdString(); }

    std::atomic<long long> m_seconds{1000};
    // Declared after m_seconds so that it is destroyed first: the server's clock reads that
    // counter through the fixture.
    std::unique_ptr<FillgateServer> m_server;
};

} // namespace

TEST_F(FillgateServerTest, RecordIsAnsweredOnceThenNotFound)
{
    const uint64_t id = m_server->fillgateLoginInfos().addUrl("a", "b", "c");
    // The length of 5 is three letters and two NUL separators. The s suffix keeps the NULs, where
    // a plain literal would end at the first one.
    EXPECT_EQ(get("/getFillgateInfo/" + hex(id)),
              "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n"
              "Content-Type: text/html; charset=UTF-8\r\nCache-Control: no-store\r\n\r\n" +
                  "a\0b\0c"s);
    // The second request still gets status 200; only the 36-character text tells that the record
    // is gone.
    EXPECT_EQ(get("/getFillgateInfo/" + hex(id)),
              "HTTP/1.1 200 OK\r\nContent-Length: 36\r\nConnection: close\r\n"
              "Content-Type: text/html; charset=UTF-8\r\nCache-Control: no-store\r\n\r\n" +
                  notFound);
}

TEST_F(FillgateServerTest, IdentifierDigitsInEitherCaseAndCutAtTheFirstOtherLetter)
{
    FillgateLoginInfos& table = m_server->fillgateLoginInfos();
    const uint64_t id = table.addUrl("https://site.example/", "üser", "pw");
    std::string upper = hex(id);
    for (char& c : upper)
        c = char(std::toupper(c));
    const std::string body = "https://site.example/\0üser\0pw"s;
    EXPECT_EQ(get("/getFillgateInfo/" + upper), expectedAnswer("text/html", "no-store", body));

    const uint64_t again = table.addUrl("u", "n", "p");
    EXPECT_EQ(get("/getFillgateInfo/" + hex(again)), expectedAnswer("text/html", "no-store", "u\0n\0p"s));

    // A fixed identifier makes the digits known, so that other letters can be appended to them.
    FillgateServer::Options injected = options();
    injected.ids = [] { return uint64_t(0x1f); };
    startServer(injected);
    // Asks m_server again, because table referred to the server that startServer has just
    // destroyed.
    m_server->fillgateLoginInfos().addUrl("x", "y", "z");
    // Reading stops at the first z, which leaves 1f, the identifier injected above.
    EXPECT_EQ(get("/getFillgateInfo/1fzz"), expectedAnswer("text/html", "no-store", "x\0y\0z"s));
    // With no digits at all the request counts as unexpected, not as a record that was not found.
    EXPECT_EQ(get("/getFillgateInfo/"), unexpected("GET /getFillgateInfo/ HTTP/1.1"));
}

TEST_F(FillgateServerTest, IdentifierWithTheTopBitSet)
{
    FillgateServer::Options injected = options();
    // This value is above the largest signed 64-bit number, so the path must be read as unsigned.
    injected.ids = [] { return uint64_t(0xfedcba9876543210); };
    startServer(injected);
    m_server->fillgateLoginInfos().addUrl("a", "b", "c");
    EXPECT_EQ(get("/getFillgateInfo/fedcba9876543210"), expectedAnswer("text/html", "no-store", "a\0b\0c"s));
}

TEST_F(FillgateServerTest, ServedFiles)
{
    // The query after "?" plays no part in choosing the file.
    EXPECT_EQ(get("/fillgate.html?a=8076&b=1f"),
              expectedAnswer("text/html", "max-age=3600", resource("fillgate.html")));
    EXPECT_EQ(get("/fillgate.css"), expectedAnswer("text/css", "max-age=3600", resource("fillgate.css")));
    EXPECT_EQ(get("/kestrin-logo.svg"), expectedAnswer("image/svg+xml", "max-age=3600", resource("kestrin-logo.svg")));
    const std::string png = resource("favicon.ico.png");
    // The eight bytes of the PNG signature, checked so that the comparisons below cannot pass on
    // an empty or wrong file.
    EXPECT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0);
    EXPECT_EQ(get("/FAVICON.ICO"), expectedAnswer("image/png", "max-age=3600", png));
    EXPECT_EQ(get("/favicon.ico"), expectedAnswer("image/png", "max-age=3600", png));
}

TEST_F(FillgateServerTest, RefusedNamesGetTheUnexpectedRequestPage)
{
    // The bundle does contain favicon.ico.png, as the test above reads it, yet it is served only
    // under the name favicon.ico.
    for (const char* path : {"/a.b.c", "/fillgate", "/favicon.ico.png", "/missing.html", "/fillgate.txt", "//x.html",
                             "/../fillgate.html", "/.hidden.html", "/sub\\x.html", "/bundle/fillgate.html"}) {
        EXPECT_EQ(get(path), unexpected("GET " + std::string(path) + " HTTP/1.1")) << path;
    }
}

TEST_F(FillgateServerTest, NamesWithFolderPartsAreRefused)
{
    // A folder of files as the resource root, with a subfolder whose file must stay out of reach.
    const QString root = QString::fromUtf8(testing::TempDir().c_str()) + QStringLiteral("fillgate-root");
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/private")));
    for (const auto& [name, text] :
         {std::pair{"/page.html", "<p>page</p>"}, std::pair{"/private/secret.html", "secret"}}) {
        // The file closes at the end of each round, which writes its text out before the server
        // starts.
        QFile file(root + QLatin1String(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    FillgateServer::Options folder = options();
    folder.resourceRoot = root;
    startServer(folder);
    // Shows that the folder really is the resource root; otherwise the refusals below could come
    // from files that were not found.
    EXPECT_EQ(get("/page.html"), expectedAnswer("text/html", "max-age=3600", "<p>page</p>"));
    // Behind the leading slash stands the file's full path, which names an existing file but must
    // not be served.
    const std::string absolute = "/" + root.toStdString() + "/page.html";
    for (const std::string path : {"/private/secret.html", "/private\\secret.html", absolute.c_str()})
        EXPECT_EQ(get(path), unexpected("GET " + path + " HTTP/1.1")) << path;
}

TEST_F(FillgateServerTest, UnexpectedRequestPageEscapesTheLine)
{
    EXPECT_EQ(request(m_server->port(), "POST /x<y>& HTTP/1.1"),
              "HTTP/1.1 200 OK\r\nContent-Length: 102\r\nConnection: close\r\n"
              "Content-Type: text/html; charset=UTF-8\r\nCache-Control: max-age=3600\r\n\r\n"
              "<html><body>Unexpected request to Kestrin Web Server:<br/>POST /x&lt;y&gt;&amp; HTTP/1.1</body></html>");

    const std::string empty = request(m_server->port(), "");
    EXPECT_EQ(empty, unexpected(""));
    EXPECT_NE(empty.find("Content-Length: 72\r\n"), std::string::npos);

    // The line is 600 characters long, and the page shows its first 511: "GET /" and 506 of the
    // 595 letters.
    const std::string line = "GET /" + std::string(595, 'x');
    EXPECT_EQ(request(m_server->port(), line), unexpected(line.substr(0, 511)));

    // Bytes that are not UTF-8 are shown as U+FFFD, one for each byte.
    EXPECT_EQ(request(m_server->port(), "GET /\xff\xc3.html"), unexpected("GET /\xEF\xBF\xBD\xEF\xBF\xBD.html"));
}

TEST_F(FillgateServerTest, ClientsThatSendNoWholeRequest)
{
    // The line alone, then the end: a request that does not name its host is not served.
    FillgateClient noHeaders(m_server->port());
    noHeaders.send("GET /fillgate.html HTTP/1.1");
    noHeaders.closeWriting();
    EXPECT_EQ(noHeaders.readUntilClosed().substr(0, 26), "HTTP/1.0 400 Bad Request\r\n");
    EXPECT_TRUE(noHeaders.closedByPeer());

    FillgateServer::Options quick = options();
    quick.requestTimeout = 1s;
    startServer(quick);
    FillgateClient silent(m_server->port());
    const auto started = std::chrono::steady_clock::now();
    // A client that sends nothing is cut off without any answer, not even an error status.
    EXPECT_EQ(silent.readUntilClosed(), "");
    EXPECT_TRUE(silent.closedByPeer());
    // The fixture's clock does not move here, so this time-out runs on real time. The bound is a
    // little under the second that was set, to leave room for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 900ms);
}

TEST_F(FillgateServerTest, SurvivesClientsThatCloseBeforeReading)
{
    // The process keeps the default SIGPIPE action: a send without MSG_NOSIGNAL would end it.
    for (int i = 0; i < 10; ++i) {
        FillgateClient gone(m_server->port());
        gone.send(requestHead(m_server->port(), "GET /fillgate.html HTTP/1.1"));
        gone.close();
    }
    const uint64_t id = m_server->fillgateLoginInfos().addUrl("a", "b", "c");
    // An answer after all this shows that both the process and the server are still running.
    EXPECT_EQ(get("/getFillgateInfo/" + hex(id)), expectedAnswer("text/html", "no-store", "a\0b\0c"s));
}

TEST_F(FillgateServerTest, TwentyRequestsForOneRecordGetItOnce)
{
    const uint64_t id = m_server->fillgateLoginInfos().addUrl("a", "b", "c");
    const std::string record = expectedAnswer("text/html", "no-store", "a\0b\0c"s);
    const std::string none = expectedAnswer("text/html", "no-store", notFound);
    std::vector<std::unique_ptr<FillgateClient>> clients;
    // The clients are all created before any thread starts, so the requests come close together
    // and compete for the record.
    for (int i = 0; i < 20; ++i)
        clients.push_back(std::make_unique<FillgateClient>(m_server->port()));
    std::atomic<int> records{0}, notFounds{0};
    std::vector<std::thread> threads;
    for (auto& client : clients)
        threads.emplace_back([&, c = client.get()] {
            c->send(requestHead(m_server->port(), "GET /getFillgateInfo/" + hex(id) + " HTTP/1.1"));
            const std::string answer = c->readAnswer();
            if (answer == record)
                ++records;
            if (answer == none)
                ++notFounds;
        });
    // The counters are final, and the captured locals no longer in use, only after every thread
    // has been joined.
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(records, 1);
    // With the one record this adds up to 20, so no client got an empty or damaged answer.
    EXPECT_EQ(notFounds, 19);
}

TEST_F(FillgateServerTest, FiftyConnectionsAtOnceAreAllAnswered)
{
    std::vector<uint64_t> ids;
    for (int i = 0; i < 50; ++i)
        ids.push_back(m_server->fillgateLoginInfos().addUrl("u" + std::to_string(i), "n", "p"));
    std::vector<std::unique_ptr<FillgateClient>> clients;
    for (uint64_t id : ids) {
        clients.push_back(std::make_unique<FillgateClient>(m_server->port()));
        // Each request is sent before any answer is read, which keeps all fifty connections open
        // together.
        clients.back()->send(requestHead(m_server->port(), "GET /getFillgateInfo/" + hex(id) + " HTTP/1.1"));
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        // The number in each record's address shows that no client received another one's record.
        const std::string body = "u" + std::to_string(i) + "\0n\0p"s;
        EXPECT_EQ(clients[i]->readAnswer(), expectedAnswer("text/html", "no-store", body)) << i;
    }
    // Every answered record has left the table.
    EXPECT_EQ(m_server->fillgateLoginInfos().count(), 0u);
}

TEST_F(FillgateServerTest, RecordsExpireAfterFortyFiveSeconds)
{
    FillgateLoginInfos& table = m_server->fillgateLoginInfos();
    const uint64_t early = table.addUrl("a", "b", "c");
    const uint64_t late = table.addUrl("d", "e", "f");
    // Both records were added at second 1000. At 1044 the first is 44 seconds old and still
    // served; at 1046 the second is 46 seconds old and gone, although nobody had fetched it.
    m_seconds += 44;
    EXPECT_EQ(get("/getFillgateInfo/" + hex(early)), expectedAnswer("text/html", "no-store", "a\0b\0c"s));
    m_seconds += 2;
    EXPECT_EQ(get("/getFillgateInfo/" + hex(late)), expectedAnswer("text/html", "no-store", notFound));
}
