// A OneDrive or Google Drive cache's refresh token, and the one its log-in answer carries, leave
// nothing behind in freed memory.
#include "base/PlatformFactory.h"
#include "base/SecureWipe.h"
#include "base/testing/SecretInMemory.h"
#include "synclocations/gdrive/GDriveCache.h"
#include "synclocations/onedrive/OneDriveCache.h"

#include <gtest/gtest.h>

#include <string>

namespace {

constexpr size_t kWide = sizeof(wchar_t);

// A token that ends in the secret: the allocator may keep its records at the start of a freed
// block, so the part searched for comes later. The caller wipes it once handed over.
std::wstring tokenWith(const ScrambledSecret& secret) { return L"M.C507_BAY.0.U.-" + secret.plainWide(); }

void wipe(std::wstring& text) { cpplib::secureWipe(text.data(), text.capacity() * sizeof(wchar_t)); }

TEST(CloudCacheTokensWiped, TheRefreshTokenOfAFreedCacheIsWiped)
{
    const ScrambledSecret oneDrive = ScrambledSecret::of("Cache-Token-Umber-Heron");
    const ScrambledSecret google = ScrambledSecret::of("Cache-Token-Slate-Plover");
    std::wstring first = tokenWith(oneDrive);
    std::wstring second = tokenWith(google);
    cpplib::TCRefPtr<Sync::OneDriveCache> oneDriveCache = new Sync::OneDriveCache(GetPlatform(), first.c_str());
    cpplib::TCRefPtr<Sync::GDriveCache> googleCache = new Sync::GDriveCache(GetPlatform(), second.c_str());
    wipe(first);
    wipe(second);
    ASSERT_TRUE(inMemory(oneDrive, kWide));
    ASSERT_TRUE(inMemory(google, kWide));

    oneDriveCache = nullptr;
    googleCache = nullptr;
    EXPECT_FALSE(inMemory(oneDrive, kWide)) << "OneDrive";
    EXPECT_FALSE(inMemory(google, kWide)) << "Google Drive";
}

TEST(CloudCacheTokensWiped, TheRefreshTokenOfAFreedLogInAnswerIsWiped)
{
    const ScrambledSecret oneDrive = ScrambledSecret::of("Answer-Token-Ochre-Stint");
    const ScrambledSecret google = ScrambledSecret::of("Answer-Token-Teal-Avocet");
    cpplib::TCRefPtr<Sync::OneDriveCache::LoginResultArgs> oneDriveLogin =
        new Sync::OneDriveCache::LoginResultArgs(tokenWith(oneDrive), L"u1", L"Fake User", L"fake@example.com");
    cpplib::TCRefPtr<Sync::GDriveCache::LoginResultArgs> googleLogin = new Sync::GDriveCache::LoginResultArgs(
        L"folder", tokenWith(google), L"permission", L"Fake User", L"fake@example.com");
    ASSERT_TRUE(inMemory(oneDrive, kWide));
    ASSERT_TRUE(inMemory(google, kWide));

    oneDriveLogin = nullptr;
    googleLogin = nullptr;
    EXPECT_FALSE(inMemory(oneDrive, kWide)) << "OneDrive";
    EXPECT_FALSE(inMemory(google, kWide)) << "Google Drive";
}

} // namespace
