// B's replica is changed directly (Gym renamed); the service carries it to A, whose run that takes the
// change is killed at each flush and rename in turn and then run again. B syncs, A's link is removed and
// added again, and B sets the name back and syncs before A's first sync. The run again writes A's wallet
// once more; that write must keep the changed copy's cards as read, or A's first sync merged against
// the list of the write before the change and took the rename back over B's set-back.
#include "CardValues.h"
#include "KilledRuns.h"
#include "SyncComputers.h"

#include "sync/testing/KillingPlatform.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>

// Named apart: the test programs compile several sources as one.
namespace killedreadthenrelinked {

namespace {

class KilledReadThenRelinked : public runtest::ReplicasInStep {};

} // namespace

TEST_F(KilledReadThenRelinked, KeepsTheOtherSidesSetBackAtEachKill)
{
    ASSERT_NO_FATAL_FAILURE(runtest::rename(b.copy, L"Gym", L"Gym direct"));
    runtest::carry(b, a);

    const runtest::SavedFolders saved(
        {scratch.path() / "A", scratch.path() / "B", runtest::syncDataOf(a), runtest::syncDataOf(b)},
        scratch.path() / "saved");
    const auto run = [&] { a.sync(); };
    const auto counted = synctesting::KillingPlatform::Counted::FlushesAndRenames;
    const uint64_t flushes = runtest::runCountingFlushes(run, 0, counted);
    ASSERT_GT(flushes, 2u);
    for (uint64_t n = 1; n <= flushes && !HasFailure(); ++n) {
        saved.putBack();
        const std::string when = "killed at " + std::to_string(n) + " of " + std::to_string(flushes);
        ASSERT_NO_FATAL_FAILURE(runtest::runKilledAtFlush(run, n, when, counted));
        // A kill before the replica took the write is told by the run again.
        ASSERT_NE(a.sync(), SyncResult::Failed) << when << "\n" << runtest::newestRun().toStdString();
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        ASSERT_NO_FATAL_FAILURE(a.relink());
        ASSERT_NO_FATAL_FAILURE(runtest::rename(b.home, L"Gym direct", L"Gym"));
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << when << "\n" << runtest::newestRun().toStdString();
        const QString log = [&] {
            SCOPED_TRACE(when);
            return runtest::bothSyncOverBsUpload(a, b);
        }();
        for (const auto& [where, path] : everyWallet()) {
            const runtest::Content cards = synctesting::contentOf(path, L"secret");
            EXPECT_EQ(cards.count(L"Gym"), 1u) << when << ", " << where << "\n"
                                               << runtest::listed(cards) << log.toStdString();
            EXPECT_EQ(cards.count(L"Gym direct"), 0u) << when << ", " << where << "\n" << runtest::listed(cards);
        }
    }
}

// Both computers take the direct change; A's re-added link syncs at once, over the copy it already
// took, and only then B sets the name back (or deletes the card it changed) and syncs. The service keeps
// B's upload, which does not hold A's first sync's write: A's next run must merge against the changed
// copy's cards as read, which B's line lists, not against the write before the change.
enum class OnB { SetBack, Delete };

class RelinkedFirstSyncBefore : public runtest::ReplicasInStep, public ::testing::WithParamInterface<OnB> {};

TEST_P(RelinkedFirstSyncBefore, TheOtherSidesChangeIsKept)
{
    const bool setBack = GetParam() == OnB::SetBack;
    if (setBack)
        ASSERT_NO_FATAL_FAILURE(runtest::rename(b.copy, L"Gym", L"Gym direct"));
    else
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(a.relink());
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    if (setBack)
        ASSERT_NO_FATAL_FAILURE(runtest::rename(b.home, L"Gym direct", L"Gym"));
    else
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Gym"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::bothSyncOverBsUpload(a, b);
    for (const auto& [where, path] : everyWallet()) {
        const runtest::Content cards = synctesting::contentOf(path, L"secret");
        EXPECT_EQ(cards.count(L"Gym"), setBack ? 1u : 0u) << where << "\n"
                                                          << runtest::listed(cards) << log.toStdString();
        EXPECT_EQ(cards.count(L"Gym direct"), 0u) << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, RelinkedFirstSyncBefore, ::testing::Values(OnB::SetBack, OnB::Delete),
                         [](const ::testing::TestParamInfo<OnB>& info) {
                             return std::string(info.param == OnB::SetBack ? "SetBack" : "Delete");
                         });

} // namespace killedreadthenrelinked
