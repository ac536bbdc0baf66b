// A new computer given a copy of another's wallet (not of its home) syncs for the first time with no
// record of the folder: the write the copy holds lists its cards by their records' digests, which
// leave out a card's picture and attachment. What the two sides then hold apart that those digests
// cannot place is merged as the union, and the run says why; it is never dropped.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/log/SyncStringKeys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace copiedwalletfirstsync {

using DBWallet::DDCardRec;
using runtest::Computer;

namespace {

const std::vector<uint8_t> kFirstPicture{0x89, 'P', 'N', 'G', 1, 2, 3};
const std::vector<uint8_t> kNewPicture{0x89, 'P', 'N', 'G', 7, 7, 7, 7};

// The picture of the card named `name` in the wallet at `path`; fails where it is not there once.
std::vector<uint8_t> pictureOf(const std::wstring& path, const wchar_t* name)
{
    std::vector<uint8_t> picture;
    int found = 0;
    for (const runtest::CardValues& card : runtest::valuesOf(path))
        if (card.name == name) {
            picture = card.picture;
            ++found;
        }
    EXPECT_EQ(found, 1) << runtest::listed(runtest::valuesOf(path));
    return picture;
}

} // namespace

// A syncs Visa (with a picture); AW is given a copy of A's wallet and deletes Visa; A replaces Visa's
// picture and syncs. AW's first sync rebuilt the base from A's write, took the folder's Visa as that
// write's (its record unchanged) and applied AW's deletion: the new picture was lost everywhere with
// SUCCESS (copied-home seed 30091). The write listed Visa's files too: the folder's Visa holds its
// record as that write left it but not its picture, a change kept over the deletion as against any
// base, and the rest of the merge stays exact (it was the union).
TEST(CopiedWalletFirstSync, KeepsAPictureSetSinceWhereTheCopyDeletedItsCard)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Visa", DDCardRec::SLOT_PICTURE, kFirstPicture, L"card.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::giveWalletCopy(a, aw);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(aw.home, L"Visa"));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Visa", DDCardRec::SLOT_PICTURE, kNewPicture, L"new.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, aw);

    const SyncResult taken = aw.sync();
    const QString log = runtest::newestRun();
    EXPECT_EQ(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
    for (const std::wstring& path : {aw.home, aw.copy})
        EXPECT_EQ(pictureOf(path, L"Visa"), kNewPicture);
}

// C adds Bike with a picture and, before syncing it, its wallet is copied to CW; C syncs, CW replaces
// Bike's picture and syncs. The write CW's wallet holds does not list Bike, so nothing tells which
// picture is the newer: both versions are kept, and the run warns that the wallet may be a copy. It
// said only that Bike was "changed on both sides" (copied-home seed 40005).
TEST(CopiedWalletFirstSync, WarnsWhereACardTheWriteDoesNotListIsHeldApartOnBothSides)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, c{scratch.path(), "C"}, cw{scratch.path(), "CW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&c}));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(c.home, L"Bike"));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(c.home, L"Bike", DDCardRec::SLOT_PICTURE, kFirstPicture, L"bike.png"));
    runtest::giveWalletCopy(c, cw);
    ASSERT_EQ(c.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(c, cw);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(cw.home, L"Bike", DDCardRec::SLOT_PICTURE, kNewPicture, L"new.png"));

    const SyncResult taken = cw.sync();
    const QString log = runtest::newestRun();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_DESCENTNOTRECORDED)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITEKEPTTWICE)) << log.toStdString();
    for (const std::wstring& path : {cw.home, cw.copy}) {
        std::vector<std::vector<uint8_t>> pictures;
        for (const runtest::CardValues& card : runtest::valuesOf(path))
            if (card.name.starts_with(L"Bike"))
                pictures.push_back(card.picture);
        EXPECT_EQ(pictures.size(), 2u) << runtest::listed(runtest::valuesOf(path));
        EXPECT_NE(std::find(pictures.begin(), pictures.end(), kNewPicture), pictures.end());
    }
}

// A changes Visa's password and, before syncing it, its wallet is copied to AW, whose user then
// changes Visa's notes; A syncs. Both wallets hold the password change, which no sync recorded, so
// the write AW's first sync rebuilds from lists neither side's Visa and both versions are kept. That
// may stay only under a warning that this wallet is a copy of the one that synced since, never with
// SUCCESS (copied-home seed 60210, shrunk).
TEST(CopiedWalletFirstSync, WarnsWhereAChangeMadeBeforeTheCopyKeepsACardTwice)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"before the copy"));
    runtest::giveWalletCopy(a, aw);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(aw.home, L"Visa", L"on AW"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, aw);

    const SyncResult taken = aw.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(taken, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(aw.home);
    const long visas = runtest::countNamed(cards, L"Visa");
    EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [](const runtest::CardValues& card) {
        return card.notes == L"on AW" && card.password == L"before the copy";
    })) << runtest::listed(cards);
    if (visas == 1)
        return;
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPIEDWALLETSYNCEDSINCE)) << log.toStdString();
}

// A adds Locker and, before syncing it, its wallet is copied to AW; A deletes Locker, changes Visa's
// password and syncs. Locker is in neither A's write nor the copy: AW's first sync takes it as its own
// card, which may stay only under the warning that this wallet is a copy of the one that synced
// since, never with a line that every change was kept once (fresh copied-home seed 90069's kind).
TEST(CopiedWalletFirstSync, WarnsWhereACardAddedBeforeTheCopyWasDeletedThereSince)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, aw{scratch.path(), "AW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"synced"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(a.home, L"Locker"));
    runtest::giveWalletCopy(a, aw);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(a.home, L"Locker"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"after the copy"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, aw);

    const SyncResult taken = aw.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(taken, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(aw.home);
    EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [](const runtest::CardValues& card) {
        return card.name == L"Visa" && card.password == L"after the copy";
    })) << runtest::listed(cards);
    if (std::none_of(cards.begin(), cards.end(),
                     [](const runtest::CardValues& card) { return card.name == L"Locker"; }))
        return;
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPIEDWALLETSYNCEDSINCE)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTUNRECORDEDWRITE)) << log.toStdString();
}

// B's wallet is made from the folder's file; B changes Visa's password and, before syncing it, its
// wallet is copied to BW, whose user changes Visa's notes; B changes them too and syncs. The newest
// write of BW's wallet is the one B's link made taking the folder's file, which reached no location:
// B's later sync carried it there. Where both versions of Visa are kept, the run must say the wallet
// is a copy of the one that synced since; it said only that Visa changed on both sides (copied-home
// seed 90239, shrunk).
TEST(CopiedWalletFirstSync, WarnsWhereAWalletMadeFromTheFoldersFileWasCopiedBeforeItsChangeSynced)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, bw{scratch.path(), "BW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"before the copy"));
    runtest::giveWalletCopy(b, bw);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(bw.home, L"Visa", L"on BW"));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(b.home, L"Visa", L"on B after the copy"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(b, bw);

    const SyncResult taken = bw.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(taken, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(bw.home);
    const long visas = runtest::countNamed(cards, L"Visa");
    EXPECT_TRUE(std::any_of(cards.begin(), cards.end(), [](const runtest::CardValues& card) {
        return card.notes == L"on BW" && card.password == L"before the copy";
    })) << runtest::listed(cards);
    ASSERT_EQ(visas, 2) << runtest::listed(cards);
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_COPIEDWALLETSYNCEDSINCE)) << log.toStdString();
}

// B's wallet is made from the folder's file; B adds Locker and, before syncing it, its wallet is copied
// to BW; B deletes Locker. BW's first sync uploads Locker as its own card; B's next sync takes it from
// BW's upload. Nothing B keeps names Locker, but the folder's file
// carries the state B's link left in B's wallet alone, which only a copy of B's wallet can have taken
// there: the run that takes Locker back must say so. It said SUCCESS (copied-home seed 90069, shrunk).
TEST(CopiedWalletFirstSync, TheOriginalWarnsWhereItsCopyBringsBackACardItDeleted)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, bw{scratch.path(), "BW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Locker"));
    runtest::giveWalletCopy(b, bw);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Locker"));
    runtest::carry(b, bw);
    ASSERT_NE(bw.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    runtest::carry(bw, b);

    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(taken, SyncResult::Failed) << log.toStdString();
    const std::vector<runtest::CardValues> cards = runtest::valuesOf(b.home);
    ASSERT_TRUE(std::any_of(cards.begin(), cards.end(), [](const runtest::CardValues& card) {
        return card.name == L"Locker";
    })) << runtest::listed(cards);
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WALLETCOPIEDELSEWHERESYNCEDSINCE)) << log.toStdString();
}

// B adds Locker and syncs, its wallet is copied to BW, B deletes Locker and syncs; BW's first sync
// meets the folder's file from before B's syncs, and the service keeps BW's upload over B's. B's next
// run merges against the copy before its uploads and takes Locker back under the warning that another
// wallet held this one as it was; it also said that every change was kept once and deletions were
// applied (copied-home seed 98880).
TEST(CopiedWalletFirstSync, TheOriginalsWarningStandsInPlaceOfKeptOnceOverAnEarlierBase)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, bw{scratch.path(), "BW"};
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::share(a, {&b}));
    ASSERT_NO_FATAL_FAILURE(runtest::addCard(b.home, L"Locker"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::giveWalletCopy(b, bw);
    runtest::carry(a, bw);
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(b.home, L"Locker"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_NE(bw.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    runtest::carry(bw, b);

    const SyncResult taken = b.sync();
    const QString log = runtest::newestRun();
    ASSERT_NE(taken, SyncResult::Failed) << log.toStdString();
    EXPECT_NE(taken, SyncResult::Succeeded) << log.toStdString();
    EXPECT_TRUE(runtest::logTells(log, Sync::IDS_SYNCLOG_WALLETCOPIEDELSEWHERESYNCEDSINCE)) << log.toStdString();
    EXPECT_FALSE(runtest::logTells(log, Sync::IDS_SYNCLOG_MERGEDAGAINSTEARLIERBASE)) << log.toStdString();
}

} // namespace copiedwalletfirstsync
