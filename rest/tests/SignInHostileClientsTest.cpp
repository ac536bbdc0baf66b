// A sign-in waits for the browser on a loopback port that every local process can reach. Port
// scans, junk, other users' requests, redirects beyond the first and a flood of held connections
// must neither end it, nor hijack it, nor starve it: the browser's redirect still completes it.
#include "RestTestPlatform.h"
#include "base/testing/EventLoopTesting.h"
#include "base/testing/ListenQueue.h"
#include "base/testing/OtherUserAbandonedRequests.h"
#include "base/testing/OtherUserClient.h"
#include "rest/GoogleDrive.h"
#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/OneDriveRequest.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/RecordingCompletion.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::runEventsPostedSoFar;
using kestrintesting::runEventsUntil;
using resttesting::FakeBrowser;
using resttesting::FakeOAuthServer;

namespace {

// What the fixture needs to know of one service: its client class, its completion arguments, the
// path of its token requests and how to make a client that talks to the fake server. Both service
// structs must offer the same four names.
struct GoogleDriveService {
    using Client = GoogleDrive;
    using Args = GoogleDrive::CompletionArgs;
    static constexpr const char* tokenPath = "/token";
    static TCRefPtr<GoogleDrive> client(const FakeOAuthServer& oauth, FakeBrowser& browser)
    {
        GoogleDrive::Endpoints endpoints;
        // One fake server stands for all three endpoints, so consent page, token exchange and api
        // share a base address.
        endpoints.authorization = endpoints.token = endpoints.api = oauth.base();
        return new GoogleDrive(&restTestPlatform(), L"client.apps", L"", endpoints, browser.opener());
    }
};

struct OneDriveService {
    using Client = OneDrive;
    using Args = OneDrive::CompletionArgs;
    // Only the login base is set below, and this is the path under it where the fake server
    // expects the exchange.
    static constexpr const char* tokenPath = "/common/oauth2/v2.0/token";
    static TCRefPtr<OneDrive> client(const FakeOAuthServer& oauth, FakeBrowser& browser)
    {
        OneDrive::Endpoints endpoints;
        endpoints.login = oauth.base();
        return new OneDrive(&restTestPlatform(), L"0000-client-guid", endpoints, browser.opener());
    }
};

// Returns a connected loopback socket that the caller must close, or -1. The kernel completes the
// connection once it is queued, so this works on the test's thread before the listener has
// accepted anything.
int connectTo(int port)
{
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

// A client of this user on a thread of its own: sends bytes (then, when asked, ends its side)
// and reads until the listener closes.
class RawClient {
public:
    // The thread captures this, so the object must stay where it is; the tests hold each one
    // through a unique_ptr.
    RawClient(int port, std::string bytes, bool endWriting)
    {
        m_thread = std::thread([this, port, bytes = std::move(bytes), endWriting] {
            const int socket = connectTo(port);
            if (socket >= 0) {
                ::send(socket, bytes.data(), bytes.size(), MSG_NOSIGNAL);
                // Ending only the sending side tells the listener that no more bytes will come,
                // while its answer can still be read.
                if (endWriting)
                    ::shutdown(socket, SHUT_WR);
                char buffer[4096];
                // Stops at the listener's close (0) and also at an error such as a reset (-1),
                // keeping what came before.
                for (ssize_t n; (n = ::recv(socket, buffer, sizeof buffer, 0)) > 0;)
                    m_answer.append(buffer, size_t(n));
                ::close(socket);
            }
            // Set last, and also after a failed connect so that a waiting test does not hang.
            // Being atomic, it makes m_answer readable without a lock once done() is true.
            m_done = true;
        });
    }
    // Blocks until the listener has closed the connection. Turn the events until done() first,
    // because the listener needs them to answer.
    ~RawClient() { m_thread.join(); }
    bool done() const { return m_done; }
    const std::string& answer() const { return m_answer; }

private:
    std::string m_answer;
    std::atomic<bool> m_done{false};
    std::thread m_thread;
};

// A connection of this user's whose answer is gathered while the test turns the events.
class SentRequest {
public:
    // Takes over the socket and closes it in the destructor.
    explicit SentRequest(int socket) : m_socket(socket) {}
    ~SentRequest() { ::close(m_socket); }
    void send(const std::string& bytes)
    {
        // MSG_NOSIGNAL makes a connection that is already closed fail this check instead of ending
        // the process with SIGPIPE.
        EXPECT_EQ(::send(m_socket, bytes.data(), bytes.size(), MSG_NOSIGNAL), ssize_t(bytes.size()));
    }
    // Takes what has arrived; true once the listener has closed the connection.
    bool answered()
    {
        char buffer[4096];
        ssize_t n;
        // MSG_DONTWAIT keeps this from blocking the thread whose events the listener needs. A
        // return of 0 is the close; m_closed remembers it, so later calls do not read again.
        while (!m_closed && (n = ::recv(m_socket, buffer, sizeof buffer, MSG_DONTWAIT)) != 0) {
            if (n < 0)
                return false;
            m_answer.append(buffer, size_t(n));
        }
        m_closed = true;
        return true;
    }
    const std::string& answer() const { return m_answer; }

private:
    int m_socket;
    bool m_closed = false;
    std::string m_answer;
};

// Searching backwards from position 0 can match only at the start, so this is a prefix test.
bool answeredNotFound(const std::string& answer) { return answer.rfind("HTTP/1.0 404 Not Found\r\n", 0) == 0; }
bool isSuccessPage(const std::string& answer) { return answer.find("Authentication Complete") != std::string::npos; }

// Runs one sign-in of a service against a fake token server and a fake browser. Call startSignIn()
// first: the port and the state do not exist before it. Then send the hostile traffic, and finish
// with expectCompletedWithCode() to show that the sign-in survived.
template <class Service>
class SignInHostileClients : public ::testing::Test {
protected:
    // Starts the sign-in; the browser opens the consent page and waits to be told what to visit.
    void startSignIn()
    {
        drive = Service::client(oauth, browser);
        ASSERT_TRUE(drive->login(completion));
        const std::string address = browser.listenerAddress();
        ASSERT_FALSE(address.empty());
        port = std::stoi(address.substr(address.find(':') + 1));
    }
    // Takes the state from the consent page the browser was sent to, so "code=real" becomes
    // "/?code=real&state=..." with the value of this very sign-in.
    std::string redirect(const std::string& query) const
    {
        return "/?" + query + "&state=" + browser.queryValue("state");
    }
    // Target and host are separate so that a test can make one of them wrong and leave the other
    // right.
    std::string request(const std::string& target, const std::string& host) const
    {
        return "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n\r\n";
    }
    std::string ownHost() const { return "127.0.0.1:" + std::to_string(port); }
    // The browser's redirect with the code completes the sign-in, whose exchange sends that code.
    void expectCompletedWithCode(const std::string& code)
    {
        browser.visit(redirect("code=" + code));
        // Waits for both, since the completion and the page shown to the browser arrive
        // separately.
        ASSERT_TRUE(runEventsUntil([&] { return completion->calls > 0 && browser.visitsDone(); }));
        ASSERT_TRUE(runEventsPostedSoFar()); // a second completion would be queued by now
        EXPECT_TRUE(isSuccessPage(browser.visits().back().answer)) << browser.visits().back().answer;
        EXPECT_EQ(1, completion->calls);
        EXPECT_TRUE(completion->last->getSuccess());
        const auto exchanges = oauth.tokenRequests();
        // A single exchange shows that no hostile code was sent to the token server, not even one
        // that failed.
        ASSERT_EQ(1u, exchanges.size());
        // The code must open the body, and the "&" ends it, so a longer code with the same
        // beginning does not pass.
        EXPECT_EQ(0u, exchanges[0].body.rfind("code=" + code + "&", 0)) << exchanges[0].body;
    }

    // Members are destroyed in reverse order: the client goes before the completion, browser and
    // server it was given, and the application goes last.
    QtApplicationFirst application;
    FakeOAuthServer oauth{Service::tokenPath};
    FakeBrowser browser;
    TCRefPtr<resttesting::RecordingCompletion<typename Service::Args>> completion =
        new resttesting::RecordingCompletion<typename Service::Args>;
    TCRefPtr<typename Service::Client> drive;
    int port = 0;
};

using Services = ::testing::Types<GoogleDriveService, OneDriveService>;
// Every test below runs once for each service. The fixture is a dependent base there, which is why
// its members are reached through this->.
TYPED_TEST_SUITE(SignInHostileClients, Services);

TYPED_TEST(SignInHostileClients, JunkLeavesTheSignInWaiting)
{
    this->startSignIn();
    const int scan = connectTo(this->port); // a port scan: connected, closed
    ::close(scan);
    std::vector<std::unique_ptr<RawClient>> junk;
    junk.push_back(std::make_unique<RawClient>(this->port, "", true)); // nothing, then the end
    junk.push_back(std::make_unique<RawClient>(this->port, "\x16\x03\x01 not HTTP\r\n\r\n", true));
    junk.push_back(std::make_unique<RawClient>(this->port, "GET / HT", true)); // cut short
    // The state is right and only the Host is foreign, so the refusal must come from the Host.
    junk.push_back(std::make_unique<RawClient>(
        this->port, this->request(this->redirect("code=evil"), "evil.example:" + std::to_string(this->port)), false));
    // Here the Host is right and only the state is wrong. Both requests are complete, so neither
    // needs to end its side.
    junk.push_back(std::make_unique<RawClient>(this->port,
                                               this->request("/?code=evil&state=NOTTHESTATE", this->ownHost()), false));
    ASSERT_TRUE(runEventsUntil(
        [&] { return std::all_of(junk.begin(), junk.end(), [](const auto& client) { return client->done(); }); }));
    for (const auto& client : junk)
        EXPECT_EQ(client->answer().rfind("HTTP/1.0 4", 0), 0u) << client->answer(); // an error page
    // A completion wrongly queued by the junk would be delivered here, before the count is
    // checked.
    ASSERT_TRUE(runEventsPostedSoFar());
    EXPECT_EQ(0, this->completion->calls);
    this->expectCompletedWithCode("real");
}

// State and Host are both right, so the user who owns the connection is the only thing that can
// give it away.
TYPED_TEST(SignInHostileClients, AnotherUsersRedirectGetsNothing)
{
    if (!kestrintesting::OtherUserClient::available())
        GTEST_SKIP() << "acting as another user needs root";
    this->startSignIn();
    // Say the state were known to another user.
    kestrintesting::OtherUserClient other(this->port, this->request(this->redirect("code=evil"), this->ownHost()));
    ASSERT_TRUE(runEventsUntil([&] { return other.done(); }));
    // Without this, a connection that never came about would also pass the check for an empty
    // answer.
    EXPECT_TRUE(other.connected());
    EXPECT_EQ(other.received(), "");
    ASSERT_TRUE(runEventsPostedSoFar());
    EXPECT_EQ(0, this->completion->calls);
    this->expectCompletedWithCode("real");
}

TYPED_TEST(SignInHostileClients, AnotherUsersRedirectResetInTheQueueIsNotTakenForTheBrowsersOnItsPort)
{
    if (!kestrintesting::OtherUserAbandonedRequests::available())
        GTEST_SKIP() << "acting as another user needs root";
    this->startSignIn();
    // Their redirects wait in the queue and are reset; the browser's connections then come from the
    // freed ports, the last with the real redirect. Nothing is accepted until the events turn.
    constexpr int count = 8;
    kestrintesting::OtherUserAbandonedRequests other(
        this->port, this->request(this->redirect("code=stolen"), this->ownHost()), count);
    // The ports are needed after the reset, when the browser's connections are bound to them.
    const std::vector<uint16_t> ports = other.ports();
    ASSERT_EQ(ports.size(), size_t(count));
    ASSERT_TRUE(other.reset());
    std::vector<std::unique_ptr<SentRequest>> browser;
    for (uint16_t localPort : ports) {
        const int socket = kestrintesting::connectFromPort(localPort, this->port);
        if (socket < 0 && (errno == EADDRINUSE || errno == EADDRNOTAVAIL))
            continue; // another socket of the computer took the port first
        ASSERT_GE(socket, 0) << "port " << localPort << ": " << std::strerror(errno);
        browser.push_back(std::make_unique<SentRequest>(socket));
    }
    ASSERT_FALSE(browser.empty()) << "no port could be reused";
    for (const auto& request : browser) {
        // The others ask for a harmless page, so just one request carries a code that may complete
        // the sign-in.
        const bool last = request == browser.back();
        request->send(this->request(last ? this->redirect("code=real") : "/favicon.ico", this->ownHost()));
    }
    ASSERT_TRUE(runEventsUntil([&] {
        // Worked out before the completion is looked at, so that answers are read on each pass
        // even while no completion has come.
        const bool allAnswered =
            std::all_of(browser.begin(), browser.end(), [](const auto& request) { return request->answered(); });
        return this->completion->calls > 0 && allAnswered;
    }));
    ASSERT_TRUE(runEventsPostedSoFar());
    EXPECT_TRUE(isSuccessPage(browser.back()->answer())) << browser.back()->answer();
    EXPECT_EQ(1, this->completion->calls);
    const auto exchanges = this->oauth.tokenRequests();
    ASSERT_EQ(1u, exchanges.size());
    EXPECT_EQ(0u, exchanges[0].body.rfind("code=real&", 0)) << exchanges[0].body;
}

TYPED_TEST(SignInHostileClients, OnlyTheFirstRedirectWithTheStateIsTaken)
{
    // The exchange of the first code is still running when the others arrive.
    kestrintesting::FakeHTTPServer::Reply slowTokens = FakeOAuthServer::tokens("access-1", "refresh-1", 3600);
    // Long enough for the later visits to arrive while the first exchange is unanswered. The reply
    // must be scripted before the redirect that uses it.
    slowTokens.delay = std::chrono::milliseconds(1500);
    this->oauth.script(slowTokens);
    this->startSignIn();
    this->browser.visit(this->redirect("code=first"));
    // The first redirect has its answer before the others start, so their order is certain.
    ASSERT_TRUE(runEventsUntil([&] { return this->browser.visitsDone(); }));
    this->browser.visit(this->redirect("code=second"));
    // A refusal with the right state must not turn the running sign-in into a failure.
    this->browser.visit(this->redirect("error=access_denied"));
    ASSERT_TRUE(runEventsUntil([&] { return this->completion->calls > 0 && this->browser.visitsDone(); }));
    ASSERT_TRUE(runEventsPostedSoFar());
    const auto visits = this->browser.visits();
    EXPECT_TRUE(isSuccessPage(visits[0].answer));
    for (size_t i = 1; i < visits.size(); ++i) // refused, or the listener had already gone
        EXPECT_TRUE(answeredNotFound(visits[i].answer) || visits[i].answer.empty()) << visits[i].answer;
    EXPECT_EQ(1, this->completion->calls);
    EXPECT_TRUE(this->completion->last->getSuccess());
    const auto exchanges = this->oauth.tokenRequests();
    ASSERT_EQ(1u, exchanges.size());
    EXPECT_EQ(0u, exchanges[0].body.rfind("code=first&", 0)) << exchanges[0].body;
    std::wstring access;
    // The token of the scripted reply shows that the client kept the result of the first exchange.
    this->drive->getTokens(&access, nullptr, nullptr, nullptr);
    EXPECT_EQ(L"access-1", access);
}

TYPED_TEST(SignInHostileClients, HeldConnectionsDoNotStarveTheRedirect)
{
    this->startSignIn();
    std::vector<int> held;
    // Twice the listener's limit, and none is closed before the sign-in is complete, so the
    // redirect finds every place contested.
    for (size_t i = 0; i < 2 * HTTPServerAsync::maxConnections; ++i) {
        held.push_back(connectTo(this->port));
        ASSERT_GE(held.back(), 0);
        // Odd connections send the 12 bytes of an unfinished request line and even ones stay
        // silent, so both kinds of waiting client are held.
        if (i % 2)
            ::send(held.back(), "GET /?state=", 12, MSG_NOSIGNAL);
        // After every 32 connections the listener gets to empty its queue. A full queue could
        // block the next connect on this thread, which is also the one that turns the events.
        if (i % 32 == 31)
            ASSERT_TRUE(runEventsUntil([&] { return kestrintesting::waitingConnections(this->port) == 0; }));
    }
    this->expectCompletedWithCode("real");
    for (int socket : held)
        ::close(socket);
}

} // namespace
