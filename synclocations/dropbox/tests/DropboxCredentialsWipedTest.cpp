// A client refreshes its credentials before every request: the tokens it drops must not stay
// behind in freed memory.
#include "base/testing/SecretInMemory.h"
#include "synclocations/dropbox/DropboxCredentials.h"

#include <gtest/gtest.h>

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

TEST(DropboxCredentials, ReplacedTokensAreWiped)
{
    const ScrambledSecret oldRefresh = ScrambledSecret::of("Rt-old-Kestrel-Harbour-Lichen");
    const ScrambledSecret oldAccess = ScrambledSecret::of("At-old-Juniper-Basalt-Quay");
    const ScrambledSecret laterAccess = ScrambledSecret::of("At-later-Saffron-Meadow-Tern");
    DropboxCredentials held = credentialsWith(oldRefresh.plain(), oldAccess.plain());
    ASSERT_TRUE(inMemory(oldRefresh));
    ASSERT_TRUE(inMemory(oldAccess));

    // A copy from the store, as the client takes it before each request.
    std::optional<DropboxCredentials> stored = credentialsWith(QStringLiteral("rt-new"), laterAccess.plain());
    held = std::move(*stored);
    EXPECT_FALSE(inMemory(oldRefresh)) << "the replaced refresh token";
    EXPECT_FALSE(inMemory(oldAccess)) << "the replaced access token";
    EXPECT_EQ(held.refreshToken, QStringLiteral("rt-new"));
    EXPECT_TRUE(sameAsSecret(held.accessToken, laterAccess));

    // Replaced while the store still shares the characters: the store's copy goes on.
    held = credentialsWith(QStringLiteral("rt-newer"), QStringLiteral("at-newer"));
    EXPECT_TRUE(sameAsSecret(stored->accessToken, laterAccess));
    stored.reset();
    EXPECT_FALSE(inMemory(laterAccess)) << "the last holder wipes the shared token";
}

} // namespace
