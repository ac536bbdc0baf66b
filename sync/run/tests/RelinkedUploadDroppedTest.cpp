// B's link is removed and added again, B adds a card, A deletes one; B's re-added link's first sync
// merges against the folder's copy as it read it and uploads, and the file-sync service keeps A's
// upload instead, which descends from that same copy. B's next run merges against the copy it read
// then: the deletion stays and the card is kept, where a union brought the deletion back.
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

// Named apart: the test programs compile several sources as one.
namespace relinkeduploaddropped {

using runtest::ReplicasInStep;

TEST_F(ReplicasInStep, ARelinkedLinksDroppedFirstUploadMergesAgainstTheCopyItRead)
{
    ASSERT_NO_FATAL_FAILURE(b.relink());
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Lime"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Library"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::serviceKeeps(a.copy, b.copy);

    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYMISSEDOURCHANGES)) << log.toStdString();
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    for (const auto& [where, path] : everyWallet())
        runtest::expectExactly(path, {{L"Visa", L"first"}, {L"Amex", L"first"}, {L"Gym", L"first"}, {L"Lime", L"new"}},
                               where);
}

} // namespace relinkeduploaddropped
