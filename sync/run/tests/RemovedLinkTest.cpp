// A link or location the user removed leaves nothing behind that a later set-up would take for its
// last sync: set up again with the wallet now in the folder, Sync Now asks nothing about "another
// wallet of the same name".
#include "SyncRunFixture.h"

#include "sync/driver/SyncDataFolder.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

namespace fs = std::filesystem;

enum class Removed { Link, Location };

class RemovedThenSetUpAgain : public runtest::SyncRunTest, public ::testing::WithParamInterface<Removed> {
protected:
    // The local wallet synchronized with the folder twice, so that its last-sync copy, the copy's
    // record and a backup are kept; then the user removes the link or the whole location.
    void SetUp() override
    {
        {
            TestWallet wallet(home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            for (int i = 0; i < 3; ++i)
                wallet.addCard((L"Mine " + std::to_wstring(i)).c_str(), bank, L"mine");
        }
        linkAndCopyOut();
        {
            // A card from elsewhere, so that the second sync changes the local wallet and keeps its
            // backup.
            TestWallet copy(remote, 13, nullptr);
            ASSERT_EQ(copy.wallet.providePassword(L"secret"), 0u);
            copy.addCard(L"From the folder", copy.addCategory(L"Bank"), L"there");
        }
        TestSyncDelegate second;
        run(&second);
        ASSERT_EQ(result, SyncResult::Succeeded);
        data = runtest::pathOf(Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString()));
        ASSERT_TRUE(fs::exists(runtest::pathOf(lastSyncPath())));
        ASSERT_TRUE(fs::exists(runtest::pathOf(lastSyncPath() + L".identity")));

        WalletTargetLink link = setup->walletTargetLinks().getAll().at(0);
        if (GetParam() == Removed::Link)
            ASSERT_EQ(setup->walletTargetLinks().setDirection(3, &link, nullptr), 0);
        else
            ASSERT_TRUE(setup->targetQuickList().removeTarget(*link.target));
        ASSERT_TRUE(setup->walletTargetLinks().getAll().size() <= 1u);
    }

    fs::path data;
};

std::string removedName(const ::testing::TestParamInfo<Removed>& info)
{
    return info.param == Removed::Link ? "Link" : "Location";
}

} // namespace

TEST_P(RemovedThenSetUpAgain, StartsCleanAndAsksNothing)
{
    // Nothing of the last sync is left; the backups are.
    for (const std::wstring& suffix : {L"", L".identity", L".pending"})
        EXPECT_FALSE(fs::exists(runtest::pathOf(lastSyncPath() + suffix))) << "suffix " << fs::path(suffix);
    bool backups = false;
    for (const fs::directory_entry& entry : fs::directory_iterator(data))
        backups = backups || entry.path().extension() == ".backup";
    EXPECT_TRUE(backups);

    // Meanwhile the folder's wallet was made anew elsewhere, under the same name; the user takes it
    // as this computer's wallet and sets the same folder up again.
    fs::remove(runtest::pathOf(remote));
    {
        TestWallet theirs(remote);
        theirs.addCard(L"Theirs", theirs.addCategory(L"Elsewhere"), L"new");
    }
    fs::copy_file(runtest::pathOf(remote), runtest::pathOf(home), fs::copy_options::overwrite_existing);
    const auto fetched = synctesting::contentOf(remote, L"secret");
    ASSERT_EQ(fetched.size(), 1u);
    if (GetParam() == Removed::Location)
        target = std::make_shared<FolderTarget>(QString::fromStdWString(scratch.file("R")), QStringLiteral("Backup"));
    link();

    TestSyncDelegate again;
    run(&again);
    EXPECT_TRUE(again.mergeQuestions.empty()) << runtest::newestRun().toStdString();
    EXPECT_EQ(result, SyncResult::Succeeded) << runtest::newestRun().toStdString();
    EXPECT_EQ(synctesting::contentOf(home, L"secret"), fetched);
    EXPECT_EQ(synctesting::contentOf(remote, L"secret"), fetched);
}

// A link a run switches off (its wallet could not be found, and the user did not want it made
// anew) was not removed by the user: set up again, it goes on from its last sync.
class SwitchedOffByARun : public runtest::SyncRunTest {};

TEST_F(SwitchedOffByARun, KeepsItsLastSync)
{
    {
        TestWallet wallet(home);
        wallet.addCard(L"Mine", wallet.addCategory(L"Bank"), L"mine");
    }
    linkAndCopyOut();
    fs::remove(runtest::pathOf(home));
    TestSyncDelegate refused;
    refused.createAnswers = {false};
    run(&refused);
    ASSERT_TRUE(setup->walletTargetLinks().getAll().empty()) << runtest::newestRun().toStdString();
    EXPECT_TRUE(fs::exists(runtest::pathOf(lastSyncPath())));
    EXPECT_TRUE(fs::exists(runtest::pathOf(lastSyncPath() + L".identity")));
}

// Cancel pressed while the run asked whether to make the missing wallet: that is no No, so the link stays.
TEST_F(SwitchedOffByARun, NotWhenTheQuestionWasCancelled)
{
    {
        TestWallet wallet(home);
        wallet.addCard(L"Mine", wallet.addCategory(L"Bank"), L"mine");
    }
    linkAndCopyOut();
    fs::remove(runtest::pathOf(home));
    TestSyncDelegate cancelled;
    cancelled.createAnswers = {std::nullopt};
    run(&cancelled);
    ASSERT_EQ(cancelled.createQuestions.size(), 1u);
    EXPECT_EQ(setup->walletTargetLinks().getAll().size(), 1u) << runtest::newestRun().toStdString();
    EXPECT_FALSE(fs::exists(runtest::pathOf(home)));
}

INSTANTIATE_TEST_SUITE_P(Removed, RemovedThenSetUpAgain, ::testing::Values(Removed::Link, Removed::Location),
                         removedName);
