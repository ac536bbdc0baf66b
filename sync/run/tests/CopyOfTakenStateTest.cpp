// A wallet copied to a new computer after a change its computer had not synced yet: that computer's
// sync takes the change into the folder, so the copy's change is the folder's own, not the copy's. The
// copy's first sync must not set back what its computer changed since, and its upload, kept by the
// service in place of that computer's, must not bring back what that computer deleted since.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace copyoftakenstate {

using runtest::Computer;

// A renames Visa; its wallet is copied to AW; A syncs, sets the name back and syncs again. AW's first
// sync read the rename as its own change against the write before it and kept it: A's set-back lost on
// every computer, with SUCCESS. A's write took in just the state AW holds: AW merges against itself.
TEST(CopyOfTakenState, ACopysFirstSyncKeepsTheNameSetBackSince)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Visa", L"Visa Gold"));
    runtest::giveWalletCopy(a, aw);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Visa Gold", L"Visa"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, aw);

    const SyncResult taken = aw.sync();
    const QString log = runtest::newestRun();
    EXPECT_EQ(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTTAKENLOCAL)) << log.toStdString();
    for (const std::wstring& path : {aw.home, aw.copy}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        EXPECT_EQ(runtest::countNamed(cards, L"Visa"), 1) << runtest::listed(cards);
        EXPECT_EQ(runtest::countNamed(cards, L"Visa Gold"), 0) << runtest::listed(cards);
    }
}

// The copy's own change since it was made is still its change: AW deletes Amex before its first sync.
// Its state is not the one A's write took, and the deletion is applied while A's set-back holds.
TEST(CopyOfTakenState, ACopyChangedSinceKeepsItsOwnChange)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    runtest::giveWalletCopy(a, aw);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(aw.home, L"Amex"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, aw);

    const SyncResult taken = aw.sync();
    const QString log = runtest::newestRun();
    EXPECT_NE(taken, SyncResult::Failed) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTTAKENLOCAL)) << log.toStdString();
    for (const std::wstring& path : {aw.home, aw.copy}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        EXPECT_EQ(runtest::countNamed(cards, L"Amex"), 0) << runtest::listed(cards);
        EXPECT_EQ(runtest::byName(cards).at(L"Visa").notes, L"on A") << runtest::listed(cards);
    }
}

// A (the folder's only computer) edits the notes of Visa, which holds a picture and an attachment; its
// wallet is copied to AW, whose replica holds the folder as it was; both sync, and the service keeps
// AW's upload over A's. A deletes Visa and syncs: the copy does not hold A's upload, and against the
// write before it AW's notes read as a change over A's deletion: Visa came back under "every change
// ... kept once". AW's write took in the same state of A's wallet from the same copy as A's: the copy
// holds what A's upload held, and the deletion is applied.
TEST(CopyOfTakenState, AnUploadOfTheSameStateKeptInPlaceOfThisOnesLetsADeletionSince)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(
        runtest::putFile(a.home, L"Visa", DBWallet::DDCardRec::SLOT_PICTURE, {0x89, 'P', 1}, L"card.png"));
    ASSERT_NO_FATAL_FAILURE(
        runtest::putFile(a.home, L"Visa", DBWallet::DDCardRec::SLOT_ATTACHMENT, {'%', 2}, L"terms.pdf"));
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {}));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"on A"));
    runtest::giveWalletCopy(a, aw);
    runtest::carry(a, aw);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(aw.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::serviceKeeps(aw.copy, a.copy);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Visa"));

    const SyncResult deleted = a.sync();
    const QString log = runtest::newestRun();
    EXPECT_EQ(deleted, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTTWINOFOWNWRITE)) << log.toStdString();
    for (const std::wstring& path : {a.home, a.copy}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        EXPECT_EQ(runtest::countNamed(cards, L"Visa"), 0) << runtest::listed(cards);
        EXPECT_EQ(runtest::countNamed(cards, L"Amex"), 1) << runtest::listed(cards);
    }
}

} // namespace copyoftakenstate
