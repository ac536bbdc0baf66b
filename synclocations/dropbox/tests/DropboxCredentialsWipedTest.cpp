// A client refreshes its credentials before every request: the tokens it drops must not stay
// behind in freed memory.
#include "base/testing/ScriptedHTTPClient.h"
#include "base/testing/SecretInMemory.h"
#include "synclocations/dropbox/DropboxCredentials.h"
#include "synclocations/dropbox/tests/DropboxClientTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

DropboxCredentials credentialsWith(const QString& refreshToken, const QString& accessToken)
{
    DropboxCredentials credentials;
    credentials.accountId = QStringLiteral("dbid:AAB-wiped");
    credentials.refreshToken = refreshToken;
    credentials.accessToken = accessToken;
    credentials.expiresAt = 1700000000;
    return credentials;
}

// The test holds a token, replaces it, and then searches memory for its characters, first for
// tokens with one holder and then for one token shared by two.
TEST(DropboxCredentials, ReplacedTokensAreWiped)
{
    const ScrambledSecret oldRefresh = ScrambledSecret::of("Rt-old-Kestrel-Harbour-Lichen");
    const ScrambledSecret oldAccess = ScrambledSecret::of("At-old-Juniper-Basalt-Quay");
    const ScrambledSecret laterAccess = ScrambledSecret::of("At-later-Saffron-Meadow-Tern");
    DropboxCredentials held = credentialsWith(oldRefresh.plain(), oldAccess.plain());
    // The search has to find the tokens while they are held; otherwise the checks for their
    // absence below would pass without proving anything.
    ASSERT_TRUE(inMemory(oldRefresh));
    ASSERT_TRUE(inMemory(oldAccess));

    // A copy from the store, as the client takes it before each request.
    std::optional<DropboxCredentials> stored = credentialsWith(QStringLiteral("rt-new"), laterAccess.plain());
    // The source must stay readable after this move, since stored->accessToken is compared with
    // laterAccess further down.
    held = std::move(*stored);
    EXPECT_FALSE(inMemory(oldRefresh)) << "the replaced refresh token";
    EXPECT_FALSE(inMemory(oldAccess)) << "the replaced access token";
    EXPECT_EQ(held.refreshToken, QStringLiteral("rt-new"));
    EXPECT_TRUE(sameAsSecret(held.accessToken, laterAccess));

    // Replaced while the store still shares the characters: the store's copy goes on.
    held = credentialsWith(QStringLiteral("rt-newer"), QStringLiteral("at-newer"));
    EXPECT_TRUE(sameAsSecret(stored->accessToken, laterAccess));
    // The absence of laterAccess can be checked after this reset and not before, because stored
    // still holds the token until here.
    stored.reset();
    EXPECT_FALSE(inMemory(laterAccess)) << "the last holder wipes the shared token";
}

} // namespace

namespace {

using namespace dropboxtesting;

class DropboxBearerWiped : public FakeDropboxTest {};

TEST_F(DropboxBearerWiped, TheAuthorizationHeaderOfARequestLeavesNoCopyOfTheAccessToken)
{
    const ScrambledSecret token = ScrambledSecret::of("Bearer-Access-Garnet-Wren");
    DropboxCredentials credentials;
    credentials.accountId = kAccountId;
    credentials.accessToken = QStringLiteral("sl.B-") + token.plain();
    credentials.refreshToken = QStringLiteral("unused-refresh");
    // Four hours ahead, so that the stored access token is still valid and goes into the header as
    // it is.
    credentials.expiresAt = QDateTime::currentSecsSinceEpoch() + 14400;
    store->save(credentials);
    // A scripted transport, so that no server of the test reads the header into memory of its own.
    cpplib::TCRefPtr<kestrintesting::ScriptedHTTPClient> http = new kestrintesting::ScriptedHTTPClient;
    DropboxClientsManager::shared().setHTTPClientFactory([http] { return http; });
    {
        // The inner scope destroys the transfer and its delegate before the search, so nothing
        // they hold counts as a leftover.
        RecordingDelegate delegate;
        DropboxFileTransfer2 transfer(access, &delegate);
        transfer.getDropboxCloudWallets(kAccountId, QString(), QStringLiteral("SLT"));
        ASSERT_TRUE(delegate.waitForCall());
    }
    ASSERT_EQ(http->sent().size(), 1u);
    const auto& request = *http->sent()[0].request;
    const auto authorization = std::find_if(request.headersBegin(), request.headersEnd(),
                                            [](const auto& header) { return header.first == L"Authorization"; });
    ASSERT_NE(authorization, request.headersEnd());
    // The 12 characters are "Bearer " (7) and "sl.B-" (5). Without this check a request lacking
    // the token would pass the search below.
    EXPECT_EQ(authorization->second.compare(0, 12, L"Bearer sl.B-"), 0) << "the header is made";
    // The factory's lambda and http both refer to the scripted client, which keeps the sent
    // request with its header, so both go before the search. After that, request and authorization
    // must not be read.
    DropboxClientsManager::shared().setHTTPClientFactory({});
    http = nullptr;
    kestrintesting::runEventsFor(5);
    // The credentials above still hold the token as a QString in 16-bit units, so the search asks
    // for the header's character width, which differs where wchar_t has four bytes.
    EXPECT_FALSE(inMemory(token, sizeof(wchar_t))) << "a wide copy of the token";
}

} // namespace
