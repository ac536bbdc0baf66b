/*
 * Checks when GoogleDrive refreshes its access token before it runs a request, and how a failed
 * refresh or a failed start reaches the caller. A test sets the platform clock, hands a
 * ProbeRequest to startRequest and runs the event loop until the recorder is called. One fake
 * server is both token endpoint and API, so the list of its requests shows whether a refresh came
 * first. The fixture's token dates from second 1000 and lives for 100, and the tests pick their
 * clock against the end at 1100.
 */
#include "RestTestPlatform.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/CloudDriveRequest.h"
#include "rest/GoogleDrive.h"
#include "rest/GoogleDriveCompletionArgs.h"
#include "rest/OAuthForm.h"
#include "rest/OAuthReplies.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/RecordingCompletion.h"

#include <gtest/gtest.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;
using resttesting::FakeOAuthServer;

namespace {

using Recorder = resttesting::RecordingCompletion<GoogleDrive::CompletionArgs>;

// A request of the tests: a GET of "/probe" on the API host with the access token.
class ProbeRequest : public CloudDriveRequest {
public:
    ProbeRequest(TCRefPtr<GoogleDrive> client, TCRefPtr<GoogleDrive::Completion> completion, std::wstring api)
        : CloudDriveRequest(std::move(client), std::move(completion)), m_api(std::move(api))
    {}

    // Counts the attempt and fails the first failingStarts of them before anything is sent: with
    // 1, the first call returns false and a second one would send.
    bool start() override
    {
        ++starts;
        if (starts <= failingStarts)
            return false;
        TCRefPtr<HTTPRequest> request = new HTTPRequest(HTTPMethod::GET, endpointUrl(m_api, L"/probe"));
        // The token is read at the start, not at construction, so a refresh that ran before shows
        // up in the header.
        m_drive->addAuthorization(*request);
        return send<ProbeRequest>(request, &ProbeRequest::onResponse);
    }
    void onResponse(HTTPClient::Args args) override { finish(true, replyStatus(args), nullptr); }

    int starts = 0;
    int failingStarts = 0;

private:
    std::wstring m_api;
};

class GoogleDriveRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        GoogleDrive::Endpoints endpoints;
        endpoints.token = oauth.base();
        endpoints.api = oauth.base();
        drive = new GoogleDrive(&restTestPlatform(), L"client.apps", L"se+cret", endpoints);
        drive->setTokens(L"old", L"1//0a+b&c", 1000, 100);
    }
    // The platform object outlives the fixture, so a clock left set would reach the next test.
    void TearDown() override { restTestPlatform().setNowSeconds(0); }

    // Starts a probe at the time and runs it to its completion.
    TCRefPtr<ProbeRequest> probeAt(uint32_t now, int failingStarts = 0)
    {
        restTestPlatform().setNowSeconds(now);
        TCRefPtr<ProbeRequest> probe = new ProbeRequest(drive, completion, oauth.base());
        probe->failingStarts = failingStarts;
        started = drive->startRequest(probe);
        // A refused start brings no completion, so waiting for one would only fail.
        if (started) {
            EXPECT_TRUE(runEventsUntil([&] { return completion->calls > 0; }));
        }
        // Runs on a little, so that a second completion or a late request would still be counted.
        runEventsFor(20);
        return probe;
    }

    std::vector<std::string> targets() const
    {
        std::vector<std::string> seen;
        for (const auto& request : oauth.requests())
            seen.push_back(request.method + " " + request.target);
        return seen;
    }

    std::wstring accessToken() const
    {
        std::wstring token;
        drive->getTokens(&token, nullptr, nullptr, nullptr);
        return token;
    }

    // Declared first, so that it is built before the other members and destroyed after them.
    QtApplicationFirst application;
    FakeOAuthServer oauth;
    TCRefPtr<GoogleDrive> drive;
    TCRefPtr<Recorder> completion = new Recorder;
    bool started = false;
};

} // namespace

// 1100 - 1090 leaves ten seconds, which is still enough to go without a refresh.
TEST_F(GoogleDriveRefresh, ATokenValidForTenMoreSecondsIsUsedAsItIs)
{
    probeAt(1090);
    EXPECT_EQ((std::vector<std::string>{"GET /probe"}), targets());
    EXPECT_EQ("Bearer old", oauth.requests()[0].header("Authorization"));
    EXPECT_EQ(1, completion->calls);
    EXPECT_TRUE(completion->last->getSuccess());
}

TEST_F(GoogleDriveRefresh, OneSecondLessRefreshesFirstWithAnEncodedBody)
{
    // The reply carries another refresh token, which must not replace the stored one.
    oauth.script(FakeOAuthServer::tokens("new", "ignored", 3599));
    probeAt(1091);
    EXPECT_EQ((std::vector<std::string>{"POST /token", "GET /probe"}), targets());
    const auto refresh = oauth.requests()[0];
    EXPECT_EQ("application/x-www-form-urlencoded", refresh.header("Content-Type"));
    EXPECT_EQ("client_id=client.apps&client_secret=se%2Bcret&grant_type=refresh_token&refresh_token=1%2F%2F0a%2Bb%26c",
              refresh.body);
    EXPECT_EQ("Bearer new", oauth.requests()[1].header("Authorization"));
    std::wstring access, refreshToken;
    uint32_t tokenTime = 0, expiresIn = 0;
    drive->getTokens(&access, &refreshToken, &tokenTime, &expiresIn);
    EXPECT_EQ(L"new", access);
    EXPECT_EQ(L"1//0a+b&c", refreshToken); // a refresh keeps the refresh token
    EXPECT_EQ(1091u, tokenTime);
    EXPECT_EQ(3599u, expiresIn);
    EXPECT_EQ(1, completion->calls);
}

TEST_F(GoogleDriveRefresh, AnEmptyAccessTokenAlwaysRefreshes)
{
    drive->setTokens(L"", nullptr, 5000, 100000); // the times say valid for a day
    probeAt(5000);
    EXPECT_EQ((std::vector<std::string>{"POST /token", "GET /probe"}), targets());
}

// The failed refresh is not reported to the completion, and the old times stay, so at this clock
// the token still counts as expired.
TEST_F(GoogleDriveRefresh, AFailedRefreshStillRunsTheRequestWithTheOldToken)
{
    oauth.script(FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant"})"));
    probeAt(2000);
    EXPECT_EQ((std::vector<std::string>{"POST /token", "GET /probe"}), targets());
    EXPECT_EQ("Bearer old", oauth.requests()[1].header("Authorization"));
    uint32_t tokenTime = 0, expiresIn = 0;
    drive->getTokens(nullptr, nullptr, &tokenTime, &expiresIn);
    EXPECT_EQ(1000u, tokenTime);
    EXPECT_EQ(100u, expiresIn);
    EXPECT_EQ(1, completion->calls);
}

// The old lifetime of 100 now counts from 2000, so the end moves from 1100 to 2100.
TEST_F(GoogleDriveRefresh, AReplyWithoutALifetimeKeepsItButMovesTheTokenTime)
{
    oauth.script(FakeOAuthServer::tokens("new", "", -1));
    probeAt(2000);
    uint32_t tokenTime = 0, expiresIn = 0;
    drive->getTokens(nullptr, nullptr, &tokenTime, &expiresIn);
    EXPECT_EQ(L"new", accessToken());
    EXPECT_EQ(2000u, tokenTime);
    EXPECT_EQ(100u, expiresIn);
}

// The token has expired at 2000, so startRequest returns true for the refresh, and the probe's
// only start comes later. Its failure can reach the caller only through the completion, with
// status 0.
TEST_F(GoogleDriveRefresh, ARequestThatCannotStartAfterTheRefreshCompletesWithTheReason)
{
    probeAt(2000, 1);
    EXPECT_TRUE(started);
    EXPECT_EQ((std::vector<std::string>{"POST /token"}), targets());
    ASSERT_EQ(1, completion->calls);
    EXPECT_FALSE(completion->last->getSuccess());
    EXPECT_EQ(0u, completion->last->getStatus());
    EXPECT_EQ(L"Error starting request", completion->last->getMessage());
}

// At 1050 no refresh is due, so the probe starts inside startRequest and its failure is the return
// value.
TEST_F(GoogleDriveRefresh, ARequestWhoseStartFailsAtOnceNeverCompletes)
{
    TCRefPtr<ProbeRequest> probe = probeAt(1050, 1);
    EXPECT_FALSE(started);
    EXPECT_EQ(1, probe->starts);
    EXPECT_TRUE(targets().empty());
    EXPECT_EQ(0, completion->calls);
}

TEST_F(GoogleDriveRefresh, AnAuthorizationHeaderIsReplacedNotAdded)
{
    TCRefPtr<HTTPRequest> request = new HTTPRequest(HTTPMethod::GET, endpointUrl(oauth.base(), L"/x"));
    request->setHeader(L"Authorization", L"Bearer stale");
    drive->addAuthorization(*request);
    EXPECT_EQ(L"Bearer old", request->getHeader(L"Authorization"));
}
