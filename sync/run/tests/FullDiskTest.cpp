// Sync Now with a full disk under the sync data folder or under the wallet's folder: nothing is
// lost, the message names the file and the cause, and the log shows the run that failed.
#include "SyncRunFixture.h"

#include "base/PlatformFactory.h"
#include "sync/testing/SmallFileSystem.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

using synctesting::SmallFileSystem;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

// Notes of some size: twenty cards of them make a wallet grow.
const std::wstring kNotes(3000, L'n');

std::filesystem::path syncFolder()
{
    return GetPlatform()->getFolderSystem()->folderPath(cpplib::FolderKind::SyncData, nullptr, true);
}

QString noSpace() { return QString::fromLocal8Bit(std::strerror(ENOSPC)); }

// The names of a wallet file's cards.
std::set<std::wstring> cardNames(const std::wstring& path)
{
    std::set<std::wstring> names;
    for (const auto& [name, card] : synctesting::contentOf(path, L"secret"))
        names.insert(name);
    return names;
}

bool holdsAll(const std::set<std::wstring>& names, const std::set<std::wstring>& wanted)
{
    return std::includes(names.begin(), names.end(), wanted.begin(), wanted.end());
}

class FullDisk : public runtest::SyncRunTest {
protected:
    void SetUp() override
    {
        const std::string why = SmallFileSystem::unavailableReason();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // New cards on each side since, more than the free blocks of a wallet hold.
    static void addCards(const std::wstring& path, const wchar_t* category)
    {
        TestWallet wallet(path);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        const uint64_t id = wallet.addCategory(category);
        for (int i = 0; i < 20; ++i)
            ASSERT_NE(
                wallet.addCard((std::wstring(L"Made ") + category + std::to_wstring(i)).c_str(), id, kNotes.c_str()),
                0u);
    }
    // The local wallet copied to the folder by a first run, new cards on each side since, then the
    // disk filled and a run on it.
    void runOnAFullDisk(SmallFileSystem& disk)
    {
        ASSERT_TRUE(disk.mounted());
        {
            TestWallet wallet(home);
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"4111");
        }
        linkAndCopyOut();
        addCards(home, L"here");
        addCards(remote, L"there");
        localBefore = cardNames(home);
        thereBefore = cardNames(remote);
        ASSERT_TRUE(disk.fill());
        TestSyncDelegate delegate;
        run(&delegate);
        EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    }

    std::set<std::wstring> localBefore, thereBefore;
};

} // namespace

TEST_F(FullDisk, TheSyncDataFolderFull)
{
    SmallFileSystem disk(syncFolder(), 1 << 20);
    runOnAFullDisk(disk);
    // Nothing lost: each wallet still holds every card it had (the merge may have reached them;
    // only the last-sync copy and the backups could not be written).
    EXPECT_TRUE(holdsAll(cardNames(home), localBefore));
    EXPECT_TRUE(holdsAll(cardNames(remote), thereBefore));
    EXPECT_TRUE(synctesting::cardCheckFailures(home, L"secret").empty());
    // The log could not be written where it always is: it went elsewhere, and says so. It names
    // the file that could not be written and why.
    EXPECT_NE(SyncMain::currentLogPath(), SyncMain::logPath());
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QString::fromStdString(syncFolder().string()))) << log.toStdString();
    EXPECT_TRUE(log.contains(noSpace())) << log.toStdString();
    EXPECT_TRUE(log.contains(SyncMain::logPath())) << log.toStdString();

    // With room again, the next run brings both sides' cards together, and the log is back in its
    // place with the failed run still in it.
    disk.release();
    TestSyncDelegate again;
    run(&again);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1) << runtest::newestRun().toStdString();
    EXPECT_TRUE(holdsAll(cardNames(home), thereBefore));
    EXPECT_EQ(cardNames(remote), cardNames(home));
    EXPECT_EQ(SyncMain::currentLogPath(), SyncMain::logPath());
    EXPECT_TRUE(runtest::readLog().contains(noSpace()));
}

TEST_F(FullDisk, TheWalletFolderFull)
{
    SmallFileSystem disk(scratch.path() / "L", 1 << 20);
    runOnAFullDisk(disk);
    // Nothing was saved anywhere: the local wallet could not take the merge, so neither side did.
    EXPECT_EQ(cardNames(home), localBefore);
    EXPECT_EQ(cardNames(remote), thereBefore);
    EXPECT_TRUE(synctesting::cardCheckFailures(home, L"secret").empty());
    // The log is in its place and names the wallet file and the cause.
    EXPECT_EQ(SyncMain::currentLogPath(), SyncMain::logPath());
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QString::fromStdWString(home))) << log.toStdString();
    EXPECT_TRUE(log.contains(noSpace())) << log.toStdString();

    disk.release();
    TestSyncDelegate again;
    run(&again);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1) << runtest::newestRun().toStdString();
    EXPECT_TRUE(holdsAll(cardNames(home), thereBefore));
}

TEST_F(FullDisk, ANearlyFullSyncDataFolderLogsTheResultItStores)
{
    SmallFileSystem disk(syncFolder(), 4 << 20);
    ASSERT_TRUE(disk.mounted());
    {
        TestWallet wallet(home);
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"4111");
    }
    linkAndCopyOut();
    // A wallet larger than the room left: its backup cannot be made, the last-sync copy can.
    for (const wchar_t* category : {L"here", L"more", L"most"})
        addCards(home, category);
    addCards(remote, L"there");
    const std::set<std::wstring> wanted = [&] {
        std::set<std::wstring> names = cardNames(home);
        for (const std::wstring& name : cardNames(remote))
            names.insert(name);
        return names;
    }();
    ASSERT_GT(std::filesystem::file_size(QString::fromStdWString(home).toStdString()), 320u << 10);
    ASSERT_TRUE(disk.fillLeaving(256 << 10));
    TestSyncDelegate delegate;
    run(&delegate);

    // The backup is named with its cause, the wallets took the merge, and the log ends with the
    // result the run returned and stored.
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(noSpace())) << log.toStdString();
    EXPECT_EQ(cardNames(home), wanted);
    EXPECT_EQ(cardNames(remote), wanted);
    const bool saysSuccess = log.contains(QStringLiteral("SYNC RESULT: SUCCESS"));
    EXPECT_EQ(saysSuccess, result != SyncResult::Failed) << log.toStdString();
    EXPECT_EQ(log.count(QStringLiteral("SYNC RESULT:")), 1) << log.toStdString();
}
