// B's replica is changed directly; the service carries it to A, whose run takes the change. B's
// replica is changed directly again, and the service keeps B's upload over A's. Both changes were
// made by a program that leaves no record, so nothing tells whether B's file held the first before
// the second: A's run keeps Gym in both versions under the warning that the copy's line may not have
// held the change it read. Its line for Gym said the card was changed on both sides, where only B's
// replica may have changed it.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>

// Named apart: the test programs compile several sources as one.
namespace directedittwiceonreplica {

using runtest::ReplicasInStep;

TEST_F(ReplicasInStep, ACardChangedDirectlyTwiceOnTheOtherReplicaIsNotToldAsChangedOnBothSides)
{
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct again"));
    // The service keeps B's upload over A's replica.
    runtest::carry(b, a);

    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE)) << log.toStdString();
    EXPECT_FALSE(runtest::logTellsChangedOnBothSides(log)) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGE) ||
                runtest::logTells(log, Sync::IDS_SYNCLOG_CARDKEPTPASTUNMARKEDCHANGEAS))
        << log.toStdString();
    const runtest::Content cards = synctesting::contentOf(a.home, L"secret");
    bool againKept = false;
    for (const auto& [name, card] : cards)
        againKept = againKept || (name.starts_with(L"Gym") && card.second == L"direct again");
    EXPECT_TRUE(againKept) << runtest::listed(cards);
}

} // namespace directedittwiceonreplica
