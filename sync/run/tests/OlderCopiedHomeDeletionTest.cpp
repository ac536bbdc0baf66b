// A gives Gym an attachment; its home is copied to C, which runs a version that keeps only the marks
// and syncs the folder's file. A syncs, deletes Gym, and the service keeps C's upload over A's. A's
// copy (C's line) does not hold A's last base, so A merges against the write before: C's Gym, A's own
// earlier version carried by the copied home, reads as the copy's change over A's deletion and is
// kept. That run said every change was kept once and deletions were applied (older-writer seed
// 98514). A card with a file cannot be shown held as A last had it, so Gym stays, but the run tells it.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"
#include "sync/run/model/OlderWriters.h"
#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace oldercopiedhomedeletion {

TEST(OlderCopiedHomeDeletion, ACardDeletedHereIsNeverBackUnwarned)
{
    ScratchFolder scratch;
    runtest::Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_ATTACHMENT,
                                             synctesting::sampleBytes(200, 3), L"gym.txt"));
    runtest::copyHome(a, c);
    runtest::carry(a, c);
    ASSERT_NE(c.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    syncmodel::writeAsMarksOnlyVersion(std::filesystem::path(c.copy), L"secret");
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Gym"));
    // The service keeps C's upload over A's.
    runtest::carry(c, a);

    const SyncResult result = a.sync();
    const QString log = runtest::newestRun();
    const runtest::Content cards = synctesting::contentOf(a.home, L"secret");
    for (const wchar_t* card : {L"Visa", L"Amex", L"Library"})
        EXPECT_EQ(cards.count(card), 1u) << runtest::listed(cards) << log.toStdString();
    if (cards.count(L"Gym") == 0)
        return;
    EXPECT_EQ(result, SyncResult::FinishedWithMessages) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WRITERUNCHECKEDBACK)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE)) << log.toStdString();
}

} // namespace oldercopiedhomedeletion
