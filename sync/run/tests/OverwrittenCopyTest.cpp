// Copies at a location that are no state a sync of the other computer's left there: one a one-way
// link wrote over whole (it holds that computer's wallet from then on, not what the folder held), and
// one copied by hand from a wallet edited since its sync. Another computer that syncs them two ways
// takes no deletion from them.
#include "SyncComputers.h"

#include "base/qt/ErrorObject.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

// Named apart: the test programs compile several sources as one.
namespace overwrittencopy {

using runtest::listed;

class OverwrittenCopy : public runtest::InStep {
protected:
    // A's link from now on writes its wallet over the folder's copy.
    void overwriteFromA()
    {
        WalletTargetLink link = a.setup->walletTargetLinks().getAll()[0];
        ASSERT_EQ(a.setup->walletTargetLinks().setDirection(1, &link, nullptr), 0);
    }
};

// B adds Bike and syncs it into the folder; A's one-way link then writes A's wallet over the copy.
// The copy no longer descends from what B last had: Bike, never deleted by anyone, stays on B.
TEST_F(OverwrittenCopy, TakesNoDeletionIntoAWalletThatSyncsItTwoWays)
{
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Bike"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(overwriteFromA());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(synctesting::contentOf(a.copy, L"secret").count(L"Bike"), 0u);

    EXPECT_NE(b.sync(), SyncResult::Failed);
    const runtest::Content content = synctesting::contentOf(b.home, L"secret");
    EXPECT_EQ(content.count(L"Bike"), 1u) << listed(content) << runtest::newestRun().toStdString();
}

// B's wallet, edited since its last sync (Bike added, Gym deleted), copied by hand into a folder A
// then links. The copy bears the mark of B's last sync, which A holds, yet it is no state a sync
// left: Bike must not be taken as deleted on A, and Gym may come back only with a warning.
TEST_F(OverwrittenCopy, AHandCopyOfAWalletEditedSinceItsSyncLosesNothing)
{
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    const QString second = QString::fromStdString((scratch.path() / "second").string());
    std::filesystem::create_directories(second.toStdString());
    std::filesystem::copy_file(runtest::pathOf(b.home), (scratch.path() / "second" / "Home.wlt"));
    const auto target = std::make_shared<FolderTarget>(second, QStringLiteral("Second"));
    ErrorObject error;
    WalletTargetLink made = a.setup->walletTargetLinks().createTargetLinkFromTarget(
        target, QString::fromStdWString(a.home), nullptr, &error);
    ASSERT_TRUE(made.target);
    ASSERT_EQ(a.setup->walletTargetLinks().setDirection(0, &made, nullptr), 0);

    const SyncResult taken = a.sync();
    const QString log = runtest::newestRun();
    const runtest::Content content = synctesting::contentOf(a.home, L"secret");
    EXPECT_EQ(content.count(L"Bike"), 1u) << listed(content) << log.toStdString();
    if (content.count(L"Gym"))
        EXPECT_NE(taken, SyncResult::Succeeded) << listed(content) << log.toStdString();
}

} // namespace overwrittencopy
