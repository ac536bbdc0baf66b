/*
 * Plays the browser sign-in through from the authorize page to the stored tokens. login() opens
 * the browser on an address whose redirect_uri points at a local listener; the fake browser visits
 * that listener, and the code it brings is exchanged at the fake identity server. The state ties
 * the redirect to this sign-in, and the code verifier ties the exchange to the challenge sent at
 * the start. The tests also check that other visits leave the sign-in waiting and that the
 * listener is closed at the end.
 */
#include "RestTestPlatform.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/OAuthPkce.h"
#include "rest/OneDriveRequest.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/RecordingCompletion.h"

#include <gtest/gtest.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;
using resttesting::FakeBrowser;
using resttesting::FakeOAuthServer;

namespace {

using Recorder = resttesting::RecordingCompletion<OneDrive::CompletionArgs>;

// The length is the size of the page that follows, so the numbers passed in by the tests change
// with the text of the pages.
std::string answerHead(size_t length)
{
    return "HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Starting the backward search at position 0 makes it a plain test of the beginning.
bool isNotFound(const std::string& answer) { return answer.rfind("HTTP/1.0 404 Not Found\r\n", 0) == 0; }

class OneDriveSignIn : public ::testing::Test {
protected:
    void TearDown() override { restTestPlatform().useSystemRandomBytes(); }

    // Only the login address is replaced, as the tests call no Graph method.
    TCRefPtr<OneDrive> client(FakeBrowser& visitor)
    {
        OneDrive::Endpoints endpoints;
        endpoints.login = identity.base();
        return new OneDrive(&restTestPlatform(), L"0000-client-guid", endpoints, visitor.opener());
    }

    // Declared first, so that the application exists before the server and the browser and
    // outlives them.
    QtApplicationFirst application;
    FakeOAuthServer identity{"/common/oauth2/v2.0/token"};
    FakeBrowser browser;
    TCRefPtr<Recorder> completion = new Recorder;
};

} // namespace

TEST_F(OneDriveSignIn, OneSignInFromTheBrowserToTheTokens)
{
    identity.script(FakeOAuthServer::tokens("EwB.access", "M.R3.refresh", 3600));
    // The visit must return the state found in the opened address, which is random in this test.
    // The code is sent in escaped form.
    browser.onOpen([](const FakeBrowser& b) { return "/?code=M.C5_BAY.2%2Fx&state=" + b.queryValue("state"); });
    TCRefPtr<OneDrive> drive = client(browser);
    ASSERT_TRUE(drive->login(completion));
    // Waits for both sides: the completion alone would not show that the browser has read its
    // answer.
    ASSERT_TRUE(runEventsUntil([&] { return completion->calls > 0 && browser.visitsDone(); }));
    runEventsFor(20);
    EXPECT_EQ(1, completion->calls);

    const std::string address = browser.listenerAddress();
    ASSERT_FALSE(address.empty());
    EXPECT_EQ("/common/oauth2/v2.0/authorize", browser.openedPath());
    std::vector<std::string> names;
    for (const auto& [name, value] : browser.openedQuery())
        names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"client_id", "response_type", "redirect_uri", "response_mode", "scope",
                                        "prompt", "state", "code_challenge", "code_challenge_method"}),
              names);
    EXPECT_EQ("0000-client-guid", browser.queryValue("client_id"));
    EXPECT_EQ("code", browser.queryValue("response_type"));
    EXPECT_EQ("http://" + address + "/", browser.queryValue("redirect_uri"));
    EXPECT_EQ("query", browser.queryValue("response_mode"));
    // offline_access is asked for here but is absent from the scope of the token exchange below.
    EXPECT_EQ("offline_access%20Files.ReadWrite%20User.Read", browser.queryValue("scope"));
    EXPECT_EQ("select_account", browser.queryValue("prompt"));
    EXPECT_EQ("S256", browser.queryValue("code_challenge_method"));

    ASSERT_EQ(1u, browser.visits().size());
    EXPECT_EQ(answerHead(116), browser.visits()[0].answer.substr(0, answerHead(116).size()));

    ASSERT_EQ(1u, identity.tokenRequests().size());
    const std::string body = identity.tokenRequests()[0].body;
    // The code is passed on as it arrived; escaping it again would turn %2F into %252F.
    EXPECT_EQ(0u, body.rfind("code=M.C5_BAY.2%2Fx&client_id=0000-client-guid&", 0)) << body;
    // The port is known only at run time. OAuth requires the same redirect_uri in the exchange as
    // in the authorize address.
    const std::string port = address.substr(address.find(':') + 1);
    EXPECT_NE(std::string::npos, body.find("&scope=Files.ReadWrite%20User.Read&grant_type=authorization_code"
                                           "&redirect_uri=http%3A%2F%2F127.0.0.1%3A" +
                                           port + "%2F&code_verifier="))
        << body;
    // 15 is the length of "&code_verifier=". The verifier is the last field, so the rest of the
    // body belongs to it.
    const std::string verifier = body.substr(body.find("&code_verifier=") + 15);
    ASSERT_EQ(128u, verifier.size());
    // Hashing the verifier from the exchange must give the challenge the browser was sent with;
    // otherwise a real server would refuse the code.
    const std::wstring challenge = codeChallengeS256(std::wstring(verifier.begin(), verifier.end()));
    EXPECT_EQ(std::string(challenge.begin(), challenge.end()), browser.queryValue("code_challenge"));

    EXPECT_TRUE(completion->last->getSuccess());
    EXPECT_EQ(200u, completion->last->getStatus());
    EXPECT_FALSE(drive->refreshTokenUpdated()); // a sign-in is no refresh
    std::wstring access, refresh;
    drive->getTokens(&access, &refresh, nullptr, nullptr);
    EXPECT_EQ(L"EwB.access", access);
    EXPECT_EQ(L"M.R3.refresh", refresh);
    EXPECT_FALSE(resttesting::isListening(address));
}

TEST_F(OneDriveSignIn, OnlyTheRedirectWithTheStateEndsTheSignIn)
{
    // The single zero byte repeats and gives a state of sixteen zeros, so the visits below can be
    // written out by hand.
    restTestPlatform().scriptRandomBytes({0});
    TCRefPtr<OneDrive> drive = client(browser);
    ASSERT_TRUE(drive->login(completion));
    EXPECT_EQ("0000000000000000", browser.queryValue("state"));
    // Wrong case in the path, no state, a state that is too short and an empty one all get a 404.
    // The page itself comes last and is served.
    for (const std::string& target : std::vector<std::string>{
             "/INDEX.HTML", "/?code=x", "/?code=x&state=000000000000000", "/?code=x&state=", "/index.html"})
        browser.visit(target);
    ASSERT_TRUE(runEventsUntil([&] { return browser.visitsDone(); }));
    runEventsFor(20);
    const auto visits = browser.visits();
    // The last visit is left out because it got the page. Adding to i, not subtracting from the
    // size, keeps an empty list from wrapping around.
    for (size_t i = 0; i + 1 < visits.size(); ++i)
        EXPECT_TRUE(isNotFound(visits[i].answer)) << visits[i].target;
    EXPECT_EQ(answerHead(155), visits.back().answer.substr(0, answerHead(155).size()));
    // None of these visits may end the sign-in, so a stray request cannot cancel it.
    EXPECT_EQ(0, completion->calls);

    // With the right state an error ends the sign-in as well. Its text is passed on still escaped,
    // the description is left out, and the status is 0 because no token request was made.
    browser.visit("/?error=access_denied%3Aby%20user&error_description=x&state=0000000000000000");
    ASSERT_TRUE(runEventsUntil([&] { return completion->calls > 0 && browser.visitsDone(); }));
    EXPECT_EQ(answerHead(114), browser.visits().back().answer.substr(0, answerHead(114).size()));
    EXPECT_FALSE(completion->last->getSuccess());
    EXPECT_EQ(0u, completion->last->getStatus());
    EXPECT_EQ(L"access_denied%3Aby%20user", completion->last->getMessage());
    EXPECT_TRUE(identity.tokenRequests().empty());
}

TEST_F(OneDriveSignIn, ABrowserThatCannotOpenEndsTheSignInAtOnce)
{
    browser.refuseToOpen();
    TCRefPtr<OneDrive> drive = client(browser);
    // A false return means that no completion will follow and that the listener is already closed,
    // as no redirect can arrive.
    EXPECT_FALSE(drive->login(completion));
    EXPECT_FALSE(resttesting::isListening(browser.listenerAddress()));
    runEventsFor(20);
    EXPECT_EQ(0, completion->calls);
}
