// B's replica, holding A's write, is changed directly; the service carries it to A, whose run takes
// the change. B's run takes it too and marks its replica; A changes the same card again, and the
// service keeps B's upload. B's card is just as A's run read it changed, so only A changed it since:
// A's value is kept once. Merged against that write's own cards, the card read as changed on both
// sides and was kept twice, its line saying so.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directeditasread {

using runtest::ReplicasInStep;

TEST_F(ReplicasInStep, ACardChangedDirectlyThenOnOneSideIsKeptOnceWhenTheOtherLineHeldTheChange)
{
    const std::vector<uint8_t> picture = synctesting::sampleBytes(300, 5);
    // With a picture too: the card as read is matched by its files' digest as well.
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE, picture, L"gym.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Gym", L"on A"));
    const QString log = runtest::serviceKeepsBsUploadThenBothSync(a, b);
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym"), 1u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(cards.count(L"Gym 2"), 0u) << where << "\n" << runtest::listed(cards);
        if (cards.contains(L"Gym"))
            EXPECT_EQ(cards.at(L"Gym").second, L"on A") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(runtest::byName(runtest::valuesOf(path))[L"Gym"].picture, picture) << where;
    }
}

} // namespace directeditasread
