/*
 * Runs whole sign-ins of GoogleDrive against a fake browser and a fake OAuth server. login opens
 * the consent address in the browser, which comes back with a redirect to a loopback listener; the
 * client then exchanges the code at the token endpoint and the recorder gets the outcome. The
 * state value ties the steps together: redirectTo copies it from the opened address, and a
 * redirect without it leaves the sign-in waiting. Scripted replies and the browser's reaction are
 * set before login, and the event loop has to run after it, since the redirect does not arrive
 * inside login.
 */
#include "RestTestPlatform.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/GoogleDrive.h"
#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/OAuthPkce.h"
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

using Recorder = resttesting::RecordingCompletion<GoogleDrive::CompletionArgs>;

const std::string successPage = "<html><head></head><body><h2>Authentication Complete</h2><p>You may close this "
                                "browser window now.</p></body></html>";
const std::string failurePage = "<html><head></head><body><h2>Authentication Failed</h2><p>You may close this "
                                "browser window now.</p></body></html>";
const std::string homePage = "<html><head></head><body><h2>Authentication Home Page</h2><p>You have arrived at the "
                             "top level page for our authentation redirect server.</p></body></html>";

// Builds the whole expected answer, so that a comparison covers status line, headers and page byte
// for byte. The length comes from the page itself: successPage gives "Content-Length: 116".
std::string pageAnswer(const std::string& page)
{
    return "HTTP/1.0 200 OK\r\nConnection: close\r\nContent-Length: " + std::to_string(page.size()) + "\r\n\r\n" + page;
}

// rfind with position 0 can match only at the start, which makes this a prefix test; the rest of
// the answer is not looked at.
bool isNotFound(const std::string& answer) { return answer.rfind("HTTP/1.0 404 Not Found\r\n", 0) == 0; }

// What follows "name=" in a form body, up to the next "&".
std::string formValue(const std::string& body, const std::string& name)
{
    const size_t at = body.find(name + "=");
    if (at == std::string::npos)
        return {};
    const size_t start = at + name.size() + 1;
    // Without a further "&" find returns npos, and npos - start is still more than what is left,
    // so substr runs to the end. For "a=1&b=22" and "b", start is 6 and the result is "22".
    return body.substr(start, body.find('&', start) - start);
}

// Puts the state the client sent behind the query: "code=c" gives "/?code=c&state=...", and an
// empty query gives "/?state=..." without a stray "&". The browser must have been opened before,
// because the state is read from the opened address.
std::string redirectTo(const FakeBrowser& browser, const std::string& query)
{
    return "/?" + query + (query.empty() ? "" : "&") + "state=" + browser.queryValue("state");
}

class GoogleDriveSignIn : public ::testing::Test {
protected:
    void SetUp() override { kestrintesting::ensureQtApplication(); }
    // Random bytes and clock belong to the shared platform, so they are put back even when a test
    // ends early on a failed assertion.
    void TearDown() override
    {
        restTestPlatform().useSystemRandomBytes();
        restTestPlatform().setNowSeconds(0);
    }

    // Points all three endpoints at the one fake server. The default secret holds a "+", which
    // shows whether the form body is encoded.
    TCRefPtr<GoogleDrive> client(const wchar_t* secret = L"se+cret")
    {
        GoogleDrive::Endpoints endpoints;
        endpoints.authorization = oauth.base();
        endpoints.token = oauth.base();
        endpoints.api = oauth.base();
        return new GoogleDrive(&restTestPlatform(), L"client.apps", secret, endpoints, browser.opener());
    }

    // Runs until the completion arrives and the browser has every answer.
    void waitForCompletion()
    {
        // Both conditions are needed, since the tests go on to read the recorder and the browser's
        // answers. A failed ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(runEventsUntil([&] { return completion->calls > 0 && browser.visitsDone(); }));
        // Gives a second completion the time to arrive before the count is checked.
        runEventsFor(20);
        EXPECT_EQ(1, completion->calls);
    }

    QtApplicationFirst application;
    FakeOAuthServer oauth;
    FakeBrowser browser;
    TCRefPtr<Recorder> completion = new Recorder;
};

} // namespace

TEST_F(GoogleDriveSignIn, OneSignInFromTheBrowserToTheTokens)
{
    restTestPlatform().setNowSeconds(1700000000);
    oauth.script(FakeOAuthServer::tokens("ya29.access", "1//refresh", 3599));
    // The code is already percent-encoded. The exchange below expects the same "4%2Fabc", so it
    // must be neither decoded nor encoded a second time on its way.
    browser.onOpen([](const FakeBrowser& b) { return redirectTo(b, "code=4%2Fabc"); });
    TCRefPtr<GoogleDrive> drive = client();
    ASSERT_TRUE(drive->login(completion));
    EXPECT_EQ(1, browser.openCount());
    EXPECT_TRUE(browser.visits().empty()); // the browser comes from the event loop, not the opener
    waitForCompletion();

    // The consent page.
    const std::string address = browser.listenerAddress();
    ASSERT_FALSE(address.empty());
    const std::string redirectUri = "http://" + address + "/";
    EXPECT_EQ("/o/oauth2/v2/auth", browser.openedPath());
    // Another prefix test: the consent page has to be on the configured authorization endpoint.
    EXPECT_EQ(0u, browser.openedUrl().rfind("http://127.0.0.1:" + std::to_string(oauth.port()) + "/", 0));
    std::vector<std::string> names;
    for (const auto& [name, value] : browser.openedQuery())
        names.push_back(name);
    EXPECT_EQ((std::vector<std::string>{"client_id", "redirect_uri", "response_type", "scope", "code_challenge_method",
                                        "code_challenge", "state"}),
              names);
    EXPECT_EQ("client.apps", browser.queryValue("client_id"));
    EXPECT_EQ(redirectUri, browser.queryValue("redirect_uri"));
    EXPECT_EQ("code", browser.queryValue("response_type"));
    EXPECT_EQ("http://127.0.0.1:" + std::to_string(oauth.port()) + "/auth/drive.file", browser.queryValue("scope"));
    EXPECT_EQ("S256", browser.queryValue("code_challenge_method"));
    EXPECT_EQ(16u, browser.queryValue("state").size());

    // The page the browser got.
    ASSERT_EQ(1u, browser.visits().size());
    EXPECT_EQ(pageAnswer(successPage), browser.visits()[0].answer);
    EXPECT_EQ(116u, successPage.size());

    // The code exchange.
    const auto exchanges = oauth.tokenRequests();
    ASSERT_EQ(1u, exchanges.size());
    EXPECT_EQ("POST", exchanges[0].method);
    EXPECT_EQ("application/x-www-form-urlencoded", exchanges[0].header("Content-Type"));
    // The random bytes are not scripted here, so the verifier is taken from the body, checked for
    // its form and then used to build the expected body and challenge.
    const std::string verifier = formValue(exchanges[0].body, "code_verifier");
    // 128 hex digits stand for 64 bytes, and 128 characters is the longest verifier PKCE allows.
    ASSERT_EQ(128u, verifier.size());
    EXPECT_EQ(std::string::npos, verifier.find_first_not_of("0123456789ABCDEF"));
    EXPECT_EQ("code=4%2Fabc&client_id=client.apps&client_secret=se%2Bcret&grant_type=authorization_code"
              "&redirect_uri=http%3A%2F%2F" +
                  address.substr(0, address.find(':')) + "%3A" + address.substr(address.find(':') + 1) +
                  "%2F&code_verifier=" + verifier,
              exchanges[0].body);
    const std::wstring wideVerifier(verifier.begin(), verifier.end());
    const std::wstring challenge = codeChallengeS256(wideVerifier);
    // Ties the two halves of PKCE together: the challenge in the opened address has to be derived
    // from the verifier sent in the exchange.
    EXPECT_EQ(std::string(challenge.begin(), challenge.end()), browser.queryValue("code_challenge"));

    // The outcome.
    ASSERT_TRUE(completion->last);
    EXPECT_TRUE(completion->last->getSuccess());
    EXPECT_EQ(200u, completion->last->getStatus());
    EXPECT_EQ(L"", completion->last->getMessage());
    std::wstring access, refresh;
    uint32_t tokenTime = 0, expiresIn = 0;
    drive->getTokens(&access, &refresh, &tokenTime, &expiresIn);
    EXPECT_EQ(L"ya29.access", access);
    EXPECT_EQ(L"1//refresh", refresh);
    EXPECT_EQ(1700000000u, tokenTime);
    EXPECT_EQ(3599u, expiresIn);
    EXPECT_FALSE(resttesting::isListening(address)); // the listener went with the sign-in
}

TEST_F(GoogleDriveSignIn, ScriptedRandomBytesGiveTheStateAndTheVerifier)
{
    restTestPlatform().scriptRandomBytes({255, 7, 8});
    browser.onOpen([](const FakeBrowser& b) { return redirectTo(b, "code=c"); });
    // The temporary client is released at the end of this statement, so the sign-in has to keep
    // alive whatever it needs until the completion.
    ASSERT_TRUE(client()->login(completion));
    waitForCompletion();
    // The expected text fits scaling each byte to 36 characters, 0-9 and then A-Z: 255 * 36 / 256
    // is 35 or Z, 7 gives 0 and 8 gives 1. Sixteen characters are five rounds of "Z01" and one
    // more Z.
    EXPECT_EQ("Z01Z01Z01Z01Z01Z", browser.queryValue("state"));
    std::wstring verifier;
    // The verifier is the same bytes in hex. 128 / 6 + 1 is 22 rounds of six digits, 132 in all,
    // which the resize cuts to 128.
    for (int i = 0; i < 128 / 6 + 1; ++i)
        verifier += L"FF0708";
    verifier.resize(128);
    ASSERT_EQ(1u, oauth.tokenRequests().size());
    EXPECT_EQ(std::string(verifier.begin(), verifier.end()), formValue(oauth.tokenRequests()[0].body, "code_verifier"));
    const std::wstring challenge = codeChallengeS256(verifier);
    EXPECT_EQ(std::string(challenge.begin(), challenge.end()), browser.queryValue("code_challenge"));
}

TEST_F(GoogleDriveSignIn, RequestsThatAreNotTheRedirectLeaveTheSignInWaiting)
{
    // The browser has no reaction set, so it opens the address and then does nothing until the
    // test sends its visits.
    TCRefPtr<GoogleDrive> drive = client();
    ASSERT_TRUE(drive->login(completion));
    const std::string state = browser.queryValue("state");
    // Only the exact "/index.html" gets the home page; "/" and "/INDEX.HTML" do not. A state with
    // one character too many or one too few shows that the whole value is compared.
    for (const std::string& target :
         std::vector<std::string>{"/index.html", "/favicon.ico", "/", "/?code=x", "/?code=x&state=" + state + "0",
                                  "/?code=x&state=" + state.substr(1), "/INDEX.HTML"})
        browser.visit(target);
    ASSERT_TRUE(runEventsUntil([&] { return browser.visitsDone(); }));
    runEventsFor(20);
    const auto visits = browser.visits();
    EXPECT_EQ(pageAnswer(homePage), visits[0].answer);
    EXPECT_EQ(155u, homePage.size());
    for (size_t i = 1; i < visits.size(); ++i)
        EXPECT_TRUE(isNotFound(visits[i].answer)) << visits[i].target << "\n" << visits[i].answer;
    EXPECT_EQ(0, completion->calls);
    EXPECT_TRUE(oauth.tokenRequests().empty());

    // The same sign-in still accepts its redirect after the strays. The state comes first here, so
    // the order of the parameters does not matter, and an error ends the sign-in without a token
    // request.
    browser.visit("/?state=" + state + "&error=access_denied");
    waitForCompletion();
    EXPECT_EQ(pageAnswer(failurePage), browser.visits().back().answer);
    EXPECT_EQ(114u, failurePage.size());
    EXPECT_FALSE(completion->last->getSuccess());
    EXPECT_EQ(0u, completion->last->getStatus());
    EXPECT_EQ(L"access_denied", completion->last->getMessage());
    EXPECT_TRUE(oauth.tokenRequests().empty());
    EXPECT_FALSE(resttesting::isListening(browser.listenerAddress()));
}

// The state is right in each case, so the redirect is accepted and fails only for want of a code.
// The message is the first "error" value, left percent-encoded; "error_description" alone does not
// count, and without an "error" a fixed text stands in.
TEST_F(GoogleDriveSignIn, ARedirectWithoutACodeFailsWithItsErrorAsItStands)
{
    const struct {
        const char* query;
        const wchar_t* message;
    } cases[] = {
        {"", L"Login Failed."},
        {"error_description=x", L"Login Failed."},
        {"error=access%20denied", L"access%20denied"},
        {"error=first&error=second", L"first"},
    };
    for (const auto& c : cases) {
        // Visits and calls add up in their objects, so each round needs a browser and a recorder
        // of its own.
        FakeBrowser visitor;
        const std::string query = c.query;
        visitor.onOpen([query](const FakeBrowser& b) { return redirectTo(b, query); });
        TCRefPtr<Recorder> done = new Recorder;
        // Default endpoints will do: the opener is the fake browser, and a redirect without a code
        // leads to no exchange.
        TCRefPtr<GoogleDrive> drive = new GoogleDrive(&restTestPlatform(), L"id", L"", {}, visitor.opener());
        ASSERT_TRUE(drive->login(done));
        ASSERT_TRUE(runEventsUntil([&] { return done->calls > 0 && visitor.visitsDone(); })) << c.query;
        EXPECT_EQ(pageAnswer(failurePage), visitor.visits()[0].answer) << c.query;
        EXPECT_FALSE(done->last->getSuccess());
        EXPECT_EQ(c.message, done->last->getMessage()) << c.query;
    }
}

TEST_F(GoogleDriveSignIn, AnEmptySecretIsLeftOutOfTheExchange)
{
    restTestPlatform().scriptRandomBytes({0});
    browser.onOpen([](const FakeBrowser& b) { return redirectTo(b, "code=abc"); });
    ASSERT_TRUE(client(L"")->login(completion));
    waitForCompletion();
    ASSERT_EQ(1u, oauth.tokenRequests().size());
    const std::string body = oauth.tokenRequests()[0].body;
    // The prefix places grant_type right behind client_id, where the secret would stand, and stops
    // before the redirect address, whose port changes from run to run.
    EXPECT_EQ(0u, body.rfind("code=abc&client_id=client.apps&grant_type=authorization_code&redirect_uri=", 0)) << body;
    EXPECT_EQ(std::string::npos, body.find("client_secret"));
    EXPECT_EQ("0000000000000000", browser.queryValue("state"));
}

// The completion carries the HTTP status of the token reply. The message is the description with
// the error in brackets, or the error alone, or the reason phrase for a 500 without JSON; a 200
// that is not JSON gives "Invalid response".
TEST_F(GoogleDriveSignIn, TokenRepliesThatFail)
{
    const struct {
        kestrintesting::FakeHTTPServer::Reply reply;
        uint32_t status;
        const wchar_t* message;
    } cases[] = {
        {FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant", "error_description": "Bad Request"})"),
         400, L"Bad Request(invalid_grant)"},
        {FakeOAuthServer::json(200, "OK", "<html>not json</html>"), 200, L"Invalid response"},
        {kestrintesting::FakeHTTPServer::reply(500, "Internal Server Error", "oops"), 500, L"Internal Server Error"},
        {FakeOAuthServer::json(401, "Unauthorized", R"({"error": "invalid_client"})"), 401, L"invalid_client"},
    };
    for (const auto& c : cases) {
        FakeBrowser visitor;
        visitor.onOpen([](const FakeBrowser& b) { return redirectTo(b, "code=abc"); });
        oauth.script(c.reply);
        TCRefPtr<Recorder> done = new Recorder;
        GoogleDrive::Endpoints endpoints;
        endpoints.token = oauth.base();
        TCRefPtr<GoogleDrive> drive = new GoogleDrive(&restTestPlatform(), L"id", L"s", endpoints, visitor.opener());
        ASSERT_TRUE(drive->login(done));
        ASSERT_TRUE(runEventsUntil([&] { return done->calls > 0 && visitor.visitsDone(); })) << c.status;
        // The page depends on the redirect alone: a code came, so the browser sees success even
        // though the exchange fails.
        EXPECT_EQ(pageAnswer(successPage), visitor.visits()[0].answer);
        EXPECT_FALSE(done->last->getSuccess());
        EXPECT_EQ(c.status, done->last->getStatus());
        EXPECT_EQ(c.message, done->last->getMessage());
        std::wstring access;
        drive->getTokens(&access, nullptr, nullptr, nullptr);
        EXPECT_EQ(L"", access);
    }
}

// login reports these failures by returning false, and the completion is not called as well. The
// listener was already up when the opener refused, so it has to be closed again before login
// returns.
TEST_F(GoogleDriveSignIn, ABrowserThatCannotOpenEndsTheSignInAtOnce)
{
    browser.refuseToOpen();
    TCRefPtr<GoogleDrive> drive = client();
    EXPECT_FALSE(drive->login(completion));
    EXPECT_EQ(1, browser.openCount());
    const std::string address = browser.listenerAddress();
    ASSERT_FALSE(address.empty());
    EXPECT_FALSE(resttesting::isListening(address));
    runEventsFor(50);
    EXPECT_EQ(0, completion->calls);

    // No random bytes: nothing opens, nothing completes.
    FakeBrowser other;
    // Without random bytes there is no state or verifier to put into the address, so login gives
    // up before it calls the opener.
    restTestPlatform().failRandomBytes();
    TCRefPtr<GoogleDrive> unlucky = new GoogleDrive(&restTestPlatform(), L"id", L"", {}, other.opener());
    EXPECT_FALSE(unlucky->login(completion));
    EXPECT_EQ(0, other.openCount());
    runEventsFor(20);
    EXPECT_EQ(0, completion->calls);
}

TEST_F(GoogleDriveSignIn, ATokenEndpointThatDoesNotAnswerFailsWithTheReason)
{
    browser.onOpen([](const FakeBrowser& b) { return redirectTo(b, "code=abc"); });
    GoogleDrive::Endpoints endpoints;
    endpoints.token = L"http://127.0.0.1:1"; // nothing listens on port 1
    TCRefPtr<GoogleDrive> drive = new GoogleDrive(&restTestPlatform(), L"id", L"", endpoints, browser.opener());
    ASSERT_TRUE(drive->login(completion));
    waitForCompletion();
    EXPECT_FALSE(completion->last->getSuccess());
    EXPECT_EQ(0u, completion->last->getStatus());
    // The text comes from the failed connection and may differ between systems, so the test asks
    // only that there is one and that it is not the message for an unreadable reply.
    EXPECT_FALSE(completion->last->getMessage().empty());
    EXPECT_NE(L"Invalid response", completion->last->getMessage());
}
