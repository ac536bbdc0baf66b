// A direct edit of the folder's file that the file-sync service brings to both replicas; both
// computers take it and upload at once, each with an edit of its own, and the service keeps either
// upload on the conflict: every edit, the direct ones too, kept once; the direct deletion applied.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace directeditrace {

using runtest::CardValues;
using runtest::Computer;
using runtest::ReplicasInStep;

class DirectEditRace : public runtest::ReplicasInStep, public ::testing::WithParamInterface<bool> {};

TEST_P(DirectEditRace, KeepsEveryEditOnce)
{
    // Both replicas hold A's last upload; then the direct edit, made on A's replica, reaches B's.
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.copy, L"Visa", L"direct"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.copy, L"Library"));
    runtest::carry(a, b);

    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Amex", L"on A"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    EXPECT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    // The service keeps one upload on both replicas.
    const bool keepsA = GetParam();
    Computer& kept = keepsA ? a : b;
    runtest::carry(kept, keepsA ? b : a);
    syncInTurn({&a, &b, &a, &b});
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        std::map<std::wstring, CardValues> byName = runtest::byName(cards);
        EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName.count(L"Library"), 0u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName.count(L"Quince"), 1u) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Visa"].password, L"direct") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Amex"].notes, L"on A") << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(byName[L"Gym"].notes, L"on B") << where << "\n" << runtest::listed(cards);
    }
}

// The direct change of Visa reaches both replicas and both computers take it; B's upload of it is
// lost to A's later one, made after A's user deleted Visa. B's copy descends from the write both read
// changed, and A's writes list A's read of that same file: the deletion is applied. Where a copy's
// line lists no such read, Visa may stay on B only with a line that says a deletion may be back,
// never with one that says deletions were applied.
TEST_F(ReplicasInStep, ADeletionOfTheCardBothTookADirectChangeOfIsNeverUndoneUnwarned)
{
    runtest::carry(a, b);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.copy, L"Visa", L"direct"));
    runtest::carry(a, b);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_EQ(runtest::byName(runtest::valuesOf(b.home))[L"Visa"].password, L"direct");
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Visa"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    // The service keeps A's upload over B's.
    runtest::carry(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString run = runtest::newestRun();
    EXPECT_FALSE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE)) << run.toStdString();
    EXPECT_EQ(runtest::byName(runtest::valuesOf(b.home)).count(L"Visa"), 0u) << run.toStdString();
}

// A card added directly to A's replica reaches B's, which syncs Shared and a second location made by
// copying its file; B takes the card, then its user deletes it. The service then keeps the older
// uploads on both of B's replicas: Shared holds the changed file B read, just as B read it. Nothing
// in it tells whether the card was in the file B read or added to it since, so it may come back
// only with a line that says a card deleted here may be back, never with one that says deletions
// were applied.
TEST_F(ReplicasInStep, ACardTakenFromADirectEditAndDeletedSinceIsNeverBackUnwarned)
{
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.copy, L"Quince"));
    runtest::serviceKeeps(b.copy, b.secondCopy);
    b.linkSecond();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    const std::wstring sharedRead = b.copy + L".read", secondBefore = b.secondCopy + L".before";
    runtest::serviceKeeps(b.copy, sharedRead);
    runtest::serviceKeeps(b.secondCopy, secondBefore);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Gym", L"on B"));
    ASSERT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    ASSERT_EQ(runtest::byName(runtest::valuesOf(b.home)).count(L"Quince"), 1u);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Quince"));
    runtest::serviceKeeps(sharedRead, b.copy);
    runtest::serviceKeeps(secondBefore, b.secondCopy);

    const SyncResult taken = b.sync();
    const QString run = runtest::newestRun();
    if (runtest::byName(runtest::valuesOf(b.home)).count(L"Quince") == 0)
        return;
    EXPECT_FALSE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE)) << run.toStdString();
    EXPECT_NE(taken, SyncResult::Succeeded) << run.toStdString();
    EXPECT_TRUE(runtest::logTells(run, Sync::IDS_SYNCLOG_MERGEDPASTCHANGEDWRITE)) << run.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Service, DirectEditRace, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "KeepsAsUpload" : "KeepsBsUpload";
});

} // namespace directeditrace
