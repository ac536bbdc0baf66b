// B's link is removed and added again, B adds a card, A deletes one; B's re-added link's first sync
// merges against the folder's copy as it read it and uploads, and the file-sync service keeps A's
// upload instead, which descends from that same copy. B's next run merges against the copy it read
// then: the deletion stays and the card is kept, where a union brought the deletion back.
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <string>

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

// B adds a card and its run is killed at each flush and rename in turn: at some, it has written B's
// wallet and replica but kept no record. A deletes a card and syncs; B's link is removed and added
// again and B syncs, which finds the copy to be its own write; the service then keeps A's upload,
// which descends from the copy the killed run took in, not from that write. B's next run merges
// against that copy's cards, as the killed run's wallet listed them: the deletion stays, the card is
// kept, and no line says a card is back.
TEST_F(ReplicasInStep, ARelinkedLinksCopyOfAKilledRunsWriteReplacedByTheServiceMergesAgainstTheCopyItTookIn)
{
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Lime"));
    const runtest::SavedFolders saved(
        {scratch.path() / "A", scratch.path() / "B", runtest::syncDataOf(a), runtest::syncDataOf(b)},
        scratch.path() / "saved");
    const auto run = [&] { b.sync(); };
    using Counted = synctesting::KillingPlatform::Counted;
    const uint64_t flushes = runtest::runCountingFlushes(run, 0, Counted::FlushesAndRenames);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when, Counted::FlushesAndRenames));
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Library"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        ASSERT_NO_FATAL_FAILURE(b.relink());
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        runtest::serviceKeeps(a.copy, b.copy);

        EXPECT_NE(b.sync(), SyncResult::Failed) << when;
        const QString log = runtest::newestRun();
        EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYMISSEDWHATWEREAD)) << when << "\n"
                                                                                     << log.toStdString();
        runtest::carry(b, a);
        EXPECT_NE(a.sync(), SyncResult::Failed) << when;
        for (const auto& [where, path] : everyWallet())
            runtest::expectExactly(path,
                                   {{L"Visa", L"first"}, {L"Amex", L"first"}, {L"Gym", L"first"}, {L"Lime", L"new"}},
                                   when + ", " + where);
    }
}

} // namespace relinkeduploaddropped
