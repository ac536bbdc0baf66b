// Sync Now with a full disk under the sync data folder or under the wallet's folder: nothing is
// lost, the message names the file and the cause, and the log shows the run that failed.
#include "SyncRunFixture.h"

#include "base/PlatformFactory.h"
#include "sync/testing/SmallFileSystem.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using synctesting::SmallFileSystem;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

// Large enough that the wallet must grow to take it.
const std::wstring kBigNotes(60000, L'n');

std::filesystem::path syncFolder()
{
    return GetPlatform()->getFolderSystem()->folderPath(cpplib::FolderKind::SyncData, nullptr, true);
}

QString noSpace() { return QString::fromLocal8Bit(std::strerror(ENOSPC)); }

class FullDisk : public runtest::SyncRunTest {
protected:
    void SetUp() override
    {
        const std::string why = SmallFileSystem::unavailableReason();
        if (!why.empty())
            GTEST_SKIP() << why;
    }

    // The local wallet with a card, copied to the folder by a first run.
    void syncOnce()
    {
        {
            TestWallet wallet(home);
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"4111");
        }
        knowPassword();
        link();
        TestSyncDelegate first;
        first.createAnswers = {true};
        run(&first);
        ASSERT_EQ(SyncMain::lastSyncResult(), 1);
    }

    // A new card on each side since.
    void editBothSides()
    {
        {
            TestWallet wallet(home);
            ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
            wallet.addCard(L"Made here", 0, kBigNotes.c_str());
        }
        TestWallet wallet(remote);
        ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
        wallet.addCard(L"Made there", 0, kBigNotes.c_str());
    }
};

} // namespace

TEST_F(FullDisk, TheSyncDataFolderFull)
{
    SmallFileSystem disk(syncFolder(), 1 << 20);
    ASSERT_TRUE(disk.mounted());
    syncOnce();
    editBothSides();
    const auto local = synctesting::contentOf(home, L"secret");
    const auto there = synctesting::contentOf(remote, L"secret");
    ASSERT_TRUE(disk.fill());

    TestSyncDelegate delegate;
    run(&delegate);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    // Nothing lost: each wallet is as it was, with the card made on its side.
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), local);
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), there);
    // The log could not be written where it always is: it went elsewhere, and says so. It names
    // the file that could not be written and why.
    EXPECT_NE(SyncMain::currentLogPath(), SyncMain::logPath());
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QString::fromStdString(syncFolder().string()))) << log.toStdString();
    EXPECT_TRUE(log.contains(noSpace())) << log.toStdString();
    EXPECT_TRUE(log.contains(SyncMain::logPath())) << log.toStdString();

    // With room again, the next run merges both cards and the log is back in its place, with the
    // failed run still in it.
    disk.release();
    TestSyncDelegate again;
    run(&again);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    const auto merged = synctesting::contentOf(home, L"secret");
    EXPECT_EQ(merged.count(L"Made here") + merged.count(L"Made there"), 2u);
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), merged);
    EXPECT_EQ(SyncMain::currentLogPath(), SyncMain::logPath());
    EXPECT_TRUE(runtest::readLog().contains(noSpace()));
}

TEST_F(FullDisk, TheWalletFolderFull)
{
    SmallFileSystem disk(scratch.path() / "L", 1 << 20);
    ASSERT_TRUE(disk.mounted());
    syncOnce();
    editBothSides();
    const auto local = synctesting::contentOf(home, L"secret");
    const auto there = synctesting::contentOf(remote, L"secret");
    ASSERT_TRUE(disk.fill());

    TestSyncDelegate delegate;
    run(&delegate);
    EXPECT_EQ(SyncMain::lastSyncResult(), 3);
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), local);
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), there);
    EXPECT_TRUE(synctesting::cardCheckFailures(home, L"secret").empty());
    // The log is in its place and names the wallet file and the cause.
    EXPECT_EQ(SyncMain::currentLogPath(), SyncMain::logPath());
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QString::fromStdWString(home))) << log.toStdString();
    EXPECT_TRUE(log.contains(noSpace())) << log.toStdString();

    disk.release();
    TestSyncDelegate again;
    run(&again);
    EXPECT_EQ(SyncMain::lastSyncResult(), 1);
    EXPECT_EQ(synctesting::contentOf(home, L"secret").size(), local.size() + 1);
}
