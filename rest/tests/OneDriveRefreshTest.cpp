/*
 * Checks how an expired access token is renewed before a Graph request and what the client stores
 * afterwards. A fake identity server answers the refresh and a fake Graph server the request that
 * follows, so each test can see which token was used and whether the request went out at all. The
 * platform clock is fixed, which makes validity and the stored token time predictable. Replies
 * must be scripted on the identity server before the request that triggers the refresh.
 */
#include "RestTestPlatform.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/OneDriveFileRequests.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "rest/testing/RecordingCompletion.h"

#include <gtest/gtest.h>

using namespace cpprestlib;
using cpplib::TCRefPtr;
using kestrintesting::runEventsFor;
using kestrintesting::runEventsUntil;
using resttesting::FakeOAuthServer;

namespace {

using Recorder = resttesting::RecordingCompletion<OneDrive::CompletionArgs>;

// The stored token ran out at 1000 + 3600 = 4600, far before the fixed time of 50000, so the first
// request starts with a refresh. The clock belongs to the shared platform and is reset after each
// test.
class OneDriveRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        restTestPlatform().setNowSeconds(50000);
        drive = makeClient(identity.base());
        drive->setTokens(L"old", L"M.R3+old&x", 1000, 3600); // long expired
    }
    void TearDown() override { restTestPlatform().setNowSeconds(0); }

    // The login address is a parameter so that a test can make the identity server unreachable
    // while Graph still answers.
    TCRefPtr<OneDrive> makeClient(const std::wstring& login)
    {
        OneDrive::Endpoints endpoints;
        endpoints.login = login;
        endpoints.graph = graph.base();
        return new OneDrive(&restTestPlatform(), L"guid", endpoints);
    }

    // A "/me" request run to its completion.
    TCRefPtr<OneDrive::CompletionArgs> aboutMe(const TCRefPtr<OneDrive>& client)
    {
        TCRefPtr<Recorder> completion = new Recorder;
        EXPECT_TRUE(client->getUserInfo(completion));
        EXPECT_TRUE(runEventsUntil([&] { return completion->calls > 0; }));
        // Keeps the loop running after the first call, so that a completion called twice is
        // noticed.
        runEventsFor(20);
        EXPECT_EQ(1, completion->calls);
        return completion->last;
    }

    // Members are built in this order and destroyed in reverse, so the application exists before
    // the servers and the client is released before them.
    QtApplicationFirst application;
    FakeOAuthServer identity{"/common/oauth2/v2.0/token"};
    resttesting::FakeGraphServer graph;
    TCRefPtr<OneDrive> drive;
};

} // namespace

TEST_F(OneDriveRefresh, ARefreshSendsTheEncodedBodyAndRaisesTheFlag)
{
    identity.script(FakeOAuthServer::tokens("new", "M.R3.new", 3599));
    EXPECT_TRUE(aboutMe(drive)->getSuccess());
    ASSERT_EQ(1u, identity.tokenRequests().size());
    // The '+' and '&' of the stored refresh token must be escaped, or the '&' would end the field
    // early.
    EXPECT_EQ("client_id=guid&scope=offline_access%20Files.ReadWrite%20User.Read&grant_type=refresh_token"
              "&refresh_token=M.R3%2Bold%26x",
              identity.tokenRequests()[0].body);
    // The request waits for the refresh and then carries the new token.
    EXPECT_EQ("Bearer new", graph.requests()[0].header("Authorization"));
    EXPECT_TRUE(drive->refreshTokenUpdated());
    uint32_t tokenTime = 0, expiresIn = 0;
    std::wstring refresh;
    // Has to come after the check of the flag, because reading the tokens clears it.
    drive->getTokens(nullptr, &refresh, &tokenTime, &expiresIn);
    EXPECT_EQ(L"M.R3.new", refresh);
    EXPECT_EQ(50000u, tokenTime);
    EXPECT_EQ(3599u, expiresIn);
    EXPECT_FALSE(drive->refreshTokenUpdated()); // read back: cleared

    // Valid now: no second refresh.
    aboutMe(drive);
    EXPECT_EQ(1u, identity.tokenRequests().size());
}

TEST_F(OneDriveRefresh, TheFlagIsClearedByGetTokensEvenWithoutPointersAndBySetTokens)
{
    // The flag is raised for any successful refresh, even one that leaves the refresh token as it
    // was.
    identity.script(FakeOAuthServer::tokens("new", "", 3599)); // no new refresh token
    aboutMe(drive);
    EXPECT_TRUE(drive->refreshTokenUpdated());
    std::wstring refresh;
    drive->getTokens(nullptr, nullptr, nullptr, nullptr);
    EXPECT_FALSE(drive->refreshTokenUpdated());
    drive->getTokens(nullptr, &refresh, nullptr, nullptr);
    EXPECT_EQ(L"M.R3+old&x", refresh); // kept

    // The empty text clears the access token, while the null pointer keeps the refresh token, so
    // the next request can and must refresh again.
    drive->setTokens(L"", nullptr, 1, 1);
    identity.script(FakeOAuthServer::tokens("again", "", -1));
    aboutMe(drive);
    EXPECT_TRUE(drive->refreshTokenUpdated());
    // Null and zero arguments keep the stored values, as 50000 and 1 below show, yet the call
    // still clears the flag.
    drive->setTokens(nullptr, nullptr, 0, 0);
    EXPECT_FALSE(drive->refreshTokenUpdated());
    uint32_t tokenTime = 0, expiresIn = 0;
    drive->getTokens(nullptr, nullptr, &tokenTime, &expiresIn);
    EXPECT_EQ(50000u, tokenTime); // moved to now
    EXPECT_EQ(1u, expiresIn);     // kept
}

TEST_F(OneDriveRefresh, ARefusedRefreshChangesNothingAndTheRequestStillRuns)
{
    // A refusal is an answer, so the request goes on with the old token, and Graph decides whether
    // to accept it.
    identity.script(FakeOAuthServer::json(400, "Bad Request", R"({"error": "invalid_grant"})"));
    const auto done = aboutMe(drive);
    EXPECT_TRUE(done->getSuccess());
    EXPECT_EQ("Bearer old", graph.requests()[0].header("Authorization"));
    EXPECT_FALSE(drive->refreshTokenUpdated());
    uint32_t tokenTime = 0, expiresIn = 0;
    std::wstring access, refresh;
    drive->getTokens(&access, &refresh, &tokenTime, &expiresIn);
    EXPECT_EQ(L"old", access);
    EXPECT_EQ(L"M.R3+old&x", refresh);
    EXPECT_EQ(1000u, tokenTime);
    EXPECT_EQ(3600u, expiresIn);
}

TEST_F(OneDriveRefresh, ARefreshThatGetsNoAnswerEndsTheRequestAtOnce)
{
    // Nothing is expected to listen on port 1. Graph can still be reached, so its empty request
    // list proves that the client stopped after the failed refresh.
    TCRefPtr<OneDrive> unreachable = makeClient(L"http://127.0.0.1:1");
    unreachable->setTokens(L"old", L"r", 1000, 3600);
    const auto done = aboutMe(unreachable);
    EXPECT_FALSE(done->getSuccess());
    EXPECT_EQ(0u, done->getStatus());
    EXPECT_FALSE(done->getMessage().empty());
    EXPECT_NE(L"Error getting user info", done->getMessage()); // the transport's own reason
    EXPECT_TRUE(graph.requests().empty());
}
