// A folder's copy that a computer's one-way link writes over whole: it holds that computer's wallet
// from then on, not what the folder held, and another computer that syncs it two ways takes no
// deletion from it.
#include "SyncComputers.h"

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

} // namespace overwrittencopy
