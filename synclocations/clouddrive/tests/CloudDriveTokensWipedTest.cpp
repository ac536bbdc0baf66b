// A OneDrive or Google Drive location's refresh token leaves nothing behind in freed memory, whether
// it is replaced (the service rotated it) or goes with the location.
#include "base/SecureWipe.h"
#include "base/testing/SecretInMemory.h"
#include "synclocations/onedrive/OneDriveService.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

constexpr size_t kWide = sizeof(wchar_t);

// The location made with a token that ends in the secret, the test's own copy wiped. The allocator
// may keep its records at the start of a freed block, so the part searched for comes later.
std::unique_ptr<Sync::SyncLocation> locationWith(const ScrambledSecret& secret)
{
    std::wstring plain = L"M.C507_BAY.0.U.-" + secret.plainWide();
    auto location = std::make_unique<Sync::OneDriveSyncLocation>(L"OneDrive", L"acct-1", L"acct-1", plain.c_str());
    cpplib::secureWipe(plain.data(), plain.size() * sizeof(wchar_t));
    return location;
}

TEST(CloudDriveTokensWiped, ARotatedOrFreedRefreshTokenIsWiped)
{
    const ScrambledSecret first = ScrambledSecret::of("Rotated-Old-Cobalt-Fjord");
    const ScrambledSecret second = ScrambledSecret::of("Kept-Copy-Vermilion-Dune");
    std::unique_ptr<Sync::SyncLocation> location = locationWith(first);
    auto* drive = static_cast<Sync::CloudDriveSyncLocation*>(location.get());
    ASSERT_TRUE(inMemory(first, kWide));

    // Shorter than the old one: the old characters past it must not stay in the buffer.
    drive->setRefreshToken(L"M.C507-r");
    EXPECT_FALSE(inMemory(first, kWide)) << "the replaced token";
    EXPECT_EQ(drive->getRefreshToken(), L"M.C507-r");

    location = locationWith(second);
    std::unique_ptr<Sync::SyncLocation> copy = location->clone();
    location.reset();
    ASSERT_TRUE(inMemory(second, kWide)) << "the copy keeps its own";
    copy.reset();
    EXPECT_FALSE(inMemory(second, kWide)) << "the token of a freed location";
}

} // namespace
