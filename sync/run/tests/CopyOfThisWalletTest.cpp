// A copy of a wallet taken after changes no sync recorded, synced by another computer with no record
// of the folder: those changes reach the folder as the copy's own. The computer whose wallet still
// holds that state finds it in the folder's line (the wallet's newest mark at its own commit count)
// and says what its merge may have kept twice or brought back; a computer that synced normally, or
// whose link was re-added, is no copy and is never called one.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace copyofthiswallet {

using runtest::Computer;

// A changes Visa's password; before A syncs it, A's wallet is copied to AW, whose user changes Visa's
// notes and syncs first. A's next sync finds Visa changed on both sides since its last sync and keeps
// both versions: A's own (its password change only) beside AW's, which holds that change too. It said
// only that Visa was "changed on both sides" (copied-home seeds 60210 and 93030, shrunk).
TEST(CopyOfThisWallet, WarnsWhereTheCopysSyncKeepsACardTwice)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"before the copy"));
    runtest::giveWalletCopy(a, aw);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(aw.home, L"Visa", L"on AW"));
    runtest::carry(a, aw);
    ASSERT_NE(aw.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    runtest::carry(aw, a);

    const SyncResult result = a.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(result, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(a.home);
    EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [](const runtest::CardValues& card) {
        return card.notes == L"on AW" && card.password == L"before the copy";
    })) << runtest::listed(cards);
    if (runtest::countNamed(cards, L"Visa") == 1)
        return;
    EXPECT_NE(result, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYOFTHISWALLETSYNCED)) << log.toStdString();
}

// As above, but A syncs its own change to the folder before AW's first sync, which read the folder's file
// before it: A's newest mark is then its own later write, and only A's wallet's list of the states
// it wrote past (each with its commit count) shows AW's upload came from A's own. A file-sync service
// keeps AW's upload over A's; A changes Visa's password again and syncs. It said only that Visa was
// "changed on both sides" (copied-home seeds 97122, and 60210 whole, where A synced three times).
TEST(CopyOfThisWallet, WarnsWhereTheCopysSyncKeepsACardTwiceAfterThisWalletsOwnSyncs)
{
    for (const int ownSyncs : {1, 3}) {
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        runtest::carry(a, aw);
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"before the copy"));
        runtest::giveWalletCopy(a, aw);
        for (int n = 0; n < ownSyncs; ++n) {
            if (n > 0)
                ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, (L"Own " + std::to_wstring(n)).c_str()));
            ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        }
        ASSERT_NO_FATAL_FAILURE(runtest::edit(aw.home, L"Visa", L"on AW"));
        ASSERT_NE(aw.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
        runtest::carry(aw, a);
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"after the copy"));

        const SyncResult result = a.sync();
        const QString log = runtest::newestRun();
        ASSERT_NE(result, SyncResult::Failed) << log.toStdString();
        if (runtest::countNamed(runtest::valuesOf(a.home), L"Visa") == 1)
            continue;
        EXPECT_NE(result, SyncResult::Succeeded) << ownSyncs << "\n" << log.toStdString();
        EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYOFTHISWALLETSYNCED)) << ownSyncs << "\n"
                                                                                      << log.toStdString();
    }
}

// C adds Locker; before any sync of it, C's wallet is copied to CW2, whose user deletes Locker. C's
// next sync has no record of the folder (its link re-added) and uploads Locker; CW2's first sync takes
// it as a card C added. CW2 could not tell: it said every change was kept once, with SUCCESS
// (copied-home seed 90240, shrunk). Now its wallet's state is in the folder's line, written from
// elsewhere: Locker may be its own deleted card, and the run says so.
TEST(CopyOfThisWallet, WarnsOnACopysFirstSyncWhereACardItDeletedIsBack)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, c{scratch.path(), "C"}, cw2{scratch.path(), "CW2"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&c}));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(c.home, L"Locker"));
    runtest::giveWalletCopy(c, cw2);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(cw2.home, L"Locker"));
    c.relink();
    ASSERT_NE(c.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    runtest::carry(c, cw2);

    const SyncResult result = cw2.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(result, SyncResult::Failed) << log.toStdString();
    if (runtest::countNamed(runtest::valuesOf(cw2.home), L"Locker") == 0)
        return;
    EXPECT_NE(result, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYOFTHISWALLETSYNCED)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
}

// The same conflict with no copy: B took A's write by a sync (its link re-added since, or not), and
// each changed Visa. Both versions are kept as a conflict of two computers, never told as a copy.
TEST(CopyOfThisWallet, NeverCallsAnotherComputersConflictACopy)
{
    for (const bool relinked : {false, true}) {
        ScratchFolder scratch;
        Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
        runtest::makeStartingWallet(a.home);
        ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        runtest::carry(a, b);
        ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"on A"));
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B"));
        if (relinked)
            b.relink();
        ASSERT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
        runtest::carry(b, a);

        ASSERT_NE(a.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
        const QString log = runtest::newestRun();
        EXPECT_EQ(runtest::countNamed(runtest::valuesOf(a.home), L"Visa"), 2) << relinked;
        EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPYOFTHISWALLETSYNCED)) << relinked << "\n"
                                                                                       << log.toStdString();
    }
}

} // namespace copyofthiswallet
