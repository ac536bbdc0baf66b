// What a run keeps and what its log says of it: a record beside the last-sync copy that cannot be
// written fails nothing that was synchronized, and the log says so; backups are pruned in the order
// they were made, whatever the clock did.
#include "SyncRunFixture.h"

#include "sync/driver/SyncDataFolder.h"
#include "sync/log/SyncClock.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>
#include <string>

using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;

class RunOutcome : public runtest::SyncRunTest {
protected:
    void SetUp() override
    {
        {
            TestWallet wallet(home);
            wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"first");
        }
        ASSERT_NO_FATAL_FAILURE(linkAndCopyOut());
    }

    // Another computer adds a card to the folder's copy.
    void addToFolder(const std::wstring& name)
    {
        TestWallet folder(remote, 13, nullptr);
        ASSERT_EQ(folder.wallet.providePassword(L"secret"), 0u);
        ASSERT_NE(folder.addCard(name.c_str(), folder.addCategory(name.c_str())), 0u);
    }

    fs::path dataFolder() const
    {
        return runtest::pathOf(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString()));
    }

    // The backups of the local wallet in the link's sync data folder.
    std::set<std::string> localBackups() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(dataFolder())) {
            const std::string name = entry.path().filename().string();
            if (name.size() > 16 && name.compare(name.size() - 16, 16, "-Home.wlt.backup") == 0)
                names.insert(name);
        }
        return names;
    }
};

std::time_t g_now = 0;
std::time_t fixedNow() { return g_now; }

// The sync engine's clock, fixed for the test.
struct FixedClock {
    explicit FixedClock(std::time_t now)
    {
        g_now = now;
        Sync::setSyncClock(fixedNow);
    }
    ~FixedClock() { Sync::setSyncClock(nullptr); }
};

} // namespace

TEST_F(RunOutcome, ARecordThatCannotBeWrittenSaysWhatWasSynchronized)
{
    // The record's place is taken by a folder: it cannot be replaced.
    const fs::path record = runtest::pathOf(lastSyncPath() + L".identity");
    ASSERT_TRUE(fs::exists(record));
    fs::remove(record);
    fs::create_directories(record / "in the way");
    ASSERT_NO_FATAL_FAILURE(addToFolder(L"From elsewhere"));

    TestSyncDelegate delegate;
    run(&delegate);
    EXPECT_EQ(result, SyncResult::Failed);
    EXPECT_EQ(synctesting::contentOf(home, L"secret").count(L"From elsewhere"), 1u);
    const QString log = runtest::newestRun();
    EXPECT_TRUE(log.contains(QStringLiteral("were synchronized, but the record of that sync"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::fromStdString(record.string()))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Kestrin synchronized the wallets, but the errors above need your "
                                            "attention")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("unable to sync any wallets"))) << log.toStdString();
    // The link stays as it was set up.
    ASSERT_EQ(setup->walletTargetLinks().getAll().size(), 1u);
    EXPECT_EQ(setup->walletTargetLinks().getAll()[0].direction, 0);
}

TEST_F(RunOutcome, TheNewestBackupStaysWithTheClockSetBackAnHour)
{
    const std::time_t start = 1734010000;
    // Each run changes the local wallet, so each keeps its backup; the data folder keeps 15 before
    // a run adds its own.
    for (int i = 0; i < 17; ++i) {
        FixedClock clock(start + 60 * i);
        ASSERT_NO_FATAL_FAILURE(addToFolder(L"Card " + std::to_wstring(i)));
        TestSyncDelegate delegate;
        run(&delegate);
        ASSERT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
    }
    ASSERT_EQ(localBackups().size(), 16u);

    // The clock goes back an hour (or summer time ends): the run's backup is the newest all the
    // same, and the next runs prune the oldest.
    const std::set<std::string> before = localBackups();
    {
        FixedClock clock(start + 60 * 17 - 3600);
        ASSERT_NO_FATAL_FAILURE(addToFolder(L"After the clock went back"));
        TestSyncDelegate delegate;
        run(&delegate);
        ASSERT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
    }
    std::set<std::string> made;
    for (const std::string& name : localBackups())
        if (!before.count(name))
            made.insert(name);
    ASSERT_EQ(made.size(), 1u);
    const std::string newest = *made.begin();
    for (int i = 0; i < 2; ++i) {
        FixedClock clock(start + 60 * (18 + i) - 3600);
        ASSERT_NO_FATAL_FAILURE(addToFolder(L"Later " + std::to_wstring(i)));
        TestSyncDelegate delegate;
        run(&delegate);
        ASSERT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
        EXPECT_TRUE(localBackups().count(newest)) << "run " << i << ": " << newest << " was pruned";
    }
    EXPECT_EQ(localBackups().size(), 16u);
}
