// A and B each sync one wallet with two folders, Shared and Second. B's replica of Shared is changed
// directly (a writer that adds no mark: the file opened on its own); A's run and B's run each take the
// change there and carry it into their own replica of Second. Then one computer works on the changed
// card, and the service keeps B's upload of Second over A's. A's merge with Second is made against
// its base of the write the direct change was made on, which Shared's link keeps; only Shared's record
// held the change as read, so B's copy of Second read as having changed the card too: A's edit after
// the change was kept twice ("changed on both sides"), B's deletion came back, A's rename back was
// lost. The change both took is known to every link of the wallet.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"
#include "sync/testing/WalletContent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace secondlocationdirectedit {

namespace {

using runtest::Computer;

enum class Case {
    // The notes changed directly; A edits the notes after both took the change.
    NotesThenEditOnA,
    // The notes changed directly; B deletes the card after both took the change.
    NotesThenDeleteOnB,
    // The card, with a picture, renamed directly (its record saved again); A renames it back.
    RenameThenSetBackOnA,
};

struct Expected {
    // The card's name at the end, and its notes; no name: deleted.
    std::wstring name, notes;
};

class SecondLocationDirectEdit : public ::testing::TestWithParam<Case> {
protected:
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
};

Expected actOn(Case which, Computer& a, Computer& b)
{
    switch (which) {
    case Case::NotesThenEditOnA: runtest::edit(a.home, L"Gym", L"on A"); return {L"Gym", L"on A"};
    case Case::NotesThenDeleteOnB:
        runtest::deleteCard(b.home, L"Gym");
        EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
        return {};
    case Case::RenameThenSetBackOnA: runtest::rename(a.home, L"Gym direct", L"Gym"); return {L"Gym", L"first"};
    }
    return {};
}

} // namespace

TEST_P(SecondLocationDirectEdit, IsKnownToBothLinks)
{
    const Case which = GetParam();
    a.linkSecond();
    b.linkSecond();
    runtest::makeStartingWallet(a.home);
    if (which == Case::RenameThenSetBackOnA)
        ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE,
                                                 synctesting::sampleBytes(300, 5), L"gym.png"));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    runtest::carrySecond(a, b);
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    if (which == Case::RenameThenSetBackOnA)
        ASSERT_NO_FATAL_FAILURE(runtest::rename(b.copy, L"Gym", L"Gym direct"));
    else
        ASSERT_NO_FATAL_FAILURE(runtest::edit(b.copy, L"Gym", L"direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    const Expected expected = actOn(which, a, b);
    // The service keeps B's upload of Second over A's.
    runtest::carrySecond(b, a);
    EXPECT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    EXPECT_FALSE(runtest::logTellsChangedOnBothSides(log)) << log.toStdString();
    runtest::carry(a, b);
    runtest::carrySecond(a, b);
    EXPECT_EQ(b.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    for (const auto& [where, path] : {std::pair{"on A", a.home}, std::pair{"on B", b.home},
                                      std::pair{"A's Shared", a.copy}, std::pair{"A's Second", a.secondCopy}}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        const auto values = runtest::byName(cards);
        EXPECT_EQ(runtest::countNamed(cards, L"Gym"), expected.name.empty() ? 0 : 1)
            << where << "\n"
            << runtest::listed(cards) << log.toStdString();
        EXPECT_FALSE(values.contains(L"Gym direct")) << where << "\n" << runtest::listed(cards) << log.toStdString();
        if (!expected.name.empty() && values.contains(expected.name))
            EXPECT_EQ(values.at(expected.name).notes, expected.notes) << where << "\n" << runtest::listed(cards);
        EXPECT_EQ(values.size(), expected.name.empty() ? 3u : 4u) << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, SecondLocationDirectEdit,
                         ::testing::Values(Case::NotesThenEditOnA, Case::NotesThenDeleteOnB,
                                           Case::RenameThenSetBackOnA),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             switch (info.param) {
                             case Case::NotesThenEditOnA: return std::string("NotesThenEditOnA");
                             case Case::NotesThenDeleteOnB: return std::string("NotesThenDeleteOnB");
                             case Case::RenameThenSetBackOnA: return std::string("RenameThenSetBackOnA");
                             }
                             return std::string();
                         });

// B's replica of Shared, with a picture on Gym, is changed directly (Gym renamed, its record saved
// again) before B's first sync, which makes B's wallet from that file one way; A's run takes the change
// there and carries it into Second. A renames Gym back and syncs; the service brings A's Second to B,
// which links it only now. B's first sync with Second has no record of it: the base is the write
// the changed file came from, rebuilt from the list B's wallet kept of it, whose Gym held the old name.
// B's own Gym, as read, read as B's rename, and A's rename back was lost everywhere. The one-way copy's
// record of the read gives the rebuilt base the card as read: A's rename back stays.
TEST(SecondLocationDirectEditBeforeAFirstSync, ARenameBackIsKept)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"};
    a.linkSecond();
    runtest::makeStartingWallet(a.home);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Gym", DBWallet::DDCardRec::SLOT_PICTURE,
                                             synctesting::sampleBytes(300, 5), L"gym.png"));
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carry(a, b);
    ASSERT_NO_FATAL_FAILURE(runtest::rename(b.copy, L"Gym", L"Gym direct"));
    runtest::carry(b, a);
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    ASSERT_EQ(b.sync(true), SyncResult::Succeeded) << runtest::newestRun().toStdString();

    ASSERT_NO_FATAL_FAILURE(runtest::rename(a.home, L"Gym direct", L"Gym"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded) << runtest::newestRun().toStdString();
    runtest::carrySecond(a, b);
    b.linkSecond();
    EXPECT_NE(b.sync(), SyncResult::Failed) << runtest::newestRun().toStdString();
    const QString log = runtest::newestRun();
    for (const auto& [where, path] : {std::pair{"on B", b.home}, std::pair{"B's Second", b.secondCopy}}) {
        const std::vector<runtest::CardValues> cards = runtest::valuesOf(path);
        EXPECT_EQ(runtest::countNamed(cards, L"Gym"), 1) << where << "\n"
                                                         << runtest::listed(cards) << log.toStdString();
        EXPECT_TRUE(runtest::byName(cards).contains(L"Gym")) << where << "\n"
                                                             << runtest::listed(cards) << log.toStdString();
        EXPECT_EQ(cards.size(), 4u) << where << "\n" << runtest::listed(cards);
    }
}

} // namespace secondlocationdirectedit
