// A sync removes a value only where a user removed or replaced it. A conflict copy (the other
// computer's version of a card changed on both sides) goes when the computer it came from has since
// changed or deleted everything in it that no other card holds; a copy that still holds a value of
// its own (a field, the notes, the name, a picture or an attachment by its bytes) stays a card.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace copyvalues {

using DBWallet::DDCardRec;
using runtest::CardValues;
using runtest::Computer;

namespace {

using CopyValues = runtest::TwoCardsInStep;

bool holdsFile(const std::vector<CardValues>& cards, const std::vector<uint8_t>& bytes)
{
    return std::any_of(cards.begin(), cards.end(),
                       [&](const CardValues& card) { return card.picture == bytes || card.attachment == bytes; });
}

bool holdsNotes(const std::vector<CardValues>& cards, const std::wstring& notes)
{
    return std::any_of(cards.begin(), cards.end(), [&](const CardValues& card) { return card.notes == notes; });
}

bool holdsPassword(const std::vector<CardValues>& cards, const std::wstring& password)
{
    return std::any_of(cards.begin(), cards.end(), [&](const CardValues& card) { return card.password == password; });
}

// The name of the card whose password that is (read before the wallet is opened to change it).
std::wstring cardWithPassword(const std::wstring& path, const std::wstring& password)
{
    for (const CardValues& card : runtest::valuesOf(path))
        if (card.password == password)
            return card.name;
    return {};
}

class FileOnBothSides : public CopyValues, public ::testing::WithParamInterface<int> {};

} // namespace

// A and B each give Visa a file of their own (a picture, or an attachment); B's merge keeps both
// versions, A's as a copy. A, not synced since, edits Visa's notes: that replaces the copy's notes,
// not its file, which no other card holds. Every file stays on every computer, and A's edit goes to
// A's version, with A's file: the notes it replaced do not come back beside that file.
TEST_P(FileOnBothSides, FaultTheFileOnlyTheCopyHoldsStaysOnEveryComputer)
{
    const int slot = GetParam();
    const std::vector<uint8_t> fromA = synctesting::sampleBytes(700, 11), fromB = synctesting::sampleBytes(900, 12);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Visa", slot, fromA, L"from A.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(b.home, L"Visa", slot, fromB, L"from B.png"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    ASSERT_EQ(runtest::valuesOf(b.home).size(), 3u) << runtest::listed(runtest::valuesOf(b.home));
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));

    settle();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        EXPECT_TRUE(holdsFile(cards, fromA)) << "A's file " << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(holdsFile(cards, fromB)) << "B's file " << where << "\n" << runtest::listed(cards);
        for (const CardValues& card : cards)
            if (card.picture == fromA || card.attachment == fromA)
                EXPECT_EQ(card.notes, L"edited on A") << where << "\n" << runtest::listed(cards);
    }
}

INSTANTIATE_TEST_SUITE_P(Slots, FileOnBothSides, ::testing::Values(DDCardRec::SLOT_PICTURE, DDCardRec::SLOT_ATTACHMENT),
                         [](const ::testing::TestParamInfo<int>& slot) {
                             return slot.param == DDCardRec::SLOT_PICTURE ? "Picture" : "Attachment";
                         });

// A sets Visa's password and gives it a picture; B sets another password: B's merge keeps A's
// version as a copy. B's user then gives B's card A's password, and A's user edits the notes. The
// picture, held by the copy alone, stays everywhere; the password B's user replaced does not come
// back, and A's notes are kept.
TEST_F(CopyValues, FaultAPictureHeldByTheCopyAloneStaysWhenTheOtherValuesAreSettled)
{
    const std::vector<uint8_t> picture = synctesting::sampleBytes(800, 21);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"2222"));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(a.home, L"Visa", DDCardRec::SLOT_PICTURE, picture, L"receipt.png"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"3333"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    const std::wstring bsCard = cardWithPassword(b.home, L"3333");
    ASSERT_FALSE(bsCard.empty()) << runtest::listed(runtest::valuesOf(b.home));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, bsCard, L"2222"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));

    settle();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        EXPECT_TRUE(holdsFile(cards, picture)) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(holdsNotes(cards, L"edited on A")) << where << "\n" << runtest::listed(cards);
        EXPECT_FALSE(holdsPassword(cards, L"3333")) << where << "\n" << runtest::listed(cards);
    }
}

// A sets Visa's password; B sets another: B keeps A's version as a copy. A, not synced since, edits
// Visa's notes. The notes of the copy are replaced, its password is not (B's card has its own): the
// copy stays, with A's password, and A's notes are kept.
TEST_F(CopyValues, FaultAPasswordHeldByTheCopyAloneStaysWhenItsNotesAreEdited)
{
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"2222"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"3333"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    ASSERT_NO_FATAL_FAILURE(runtest::edit(a.home, L"Visa", L"edited on A"));

    settle();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        EXPECT_TRUE(holdsPassword(cards, L"2222")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(holdsPassword(cards, L"3333")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(holdsNotes(cards, L"edited on A")) << where << "\n" << runtest::listed(cards);
    }
}

// B renames Visa and syncs; A, having set Visa's password, takes the rename with it. B's user sets the
// name back and sets another password: B's merge keeps A's version as a copy, for the passwords, but
// the name B's user set back does not come back with it.
TEST_F(CopyValues, FaultANameSetBackDoesNotComeBackWithTheOtherVersion)
{
    ASSERT_NO_FATAL_FAILURE(runtest::rename(b.home, L"Visa", L"Visa Gold"));
    ASSERT_EQ(b.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(a.home, L"Visa", L"2222"));
    ASSERT_EQ(a.sync(), SyncResult::Succeeded);
    ASSERT_NO_FATAL_FAILURE(runtest::rename(b.home, L"Visa Gold", L"Visa"));
    ASSERT_NO_FATAL_FAILURE(runtest::setPassword(b.home, L"Visa", L"3333"));

    settle();
    for (const auto& [where, path] : everyWallet()) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        EXPECT_TRUE(holdsPassword(cards, L"2222")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(holdsPassword(cards, L"3333")) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(std::none_of(cards.begin(), cards.end(),
                                 [](const CardValues& card) { return card.name.starts_with(L"Visa Gold"); }))
            << where << "\n"
            << runtest::listed(cards);
    }
}

// Three computers in step. B and A each give Visa a picture of their own and C deletes Visa, none
// having synced since. A uploads; B keeps both versions, A's as a copy; C merges that. C deleted Visa
// as it had it, without either picture: its deletion takes neither away. B's change brings Visa back
// against it, and the copy of A's version stays: both pictures are on every computer.
TEST(CopyValuesOfThreeComputers, FaultADeletionOfAVersionWithoutTheCopysPictureLeavesTheCopy)
{
    runtest::TwoComputers two;
    Computer c{two.scratch.path(), "C", two.shared};
    {
        synctesting::TestWallet wallet(two.a.home);
        ASSERT_NE(wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"first"), 0u);
    }
    ASSERT_EQ(two.a.sync(true), SyncResult::Succeeded);
    for (Computer* computer : {&two.b, &c})
        ASSERT_EQ(computer->sync(true), SyncResult::Succeeded);
    for (Computer* computer : {&two.a, &two.b, &c})
        ASSERT_EQ(computer->sync(), SyncResult::Succeeded);
    const std::vector<uint8_t> fromB = synctesting::sampleBytes(600, 31), fromA = synctesting::sampleBytes(650, 32);
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(two.b.home, L"Visa", DDCardRec::SLOT_PICTURE, fromB, L"from B.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::putFile(two.a.home, L"Visa", DDCardRec::SLOT_PICTURE, fromA, L"from A.png"));
    ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(c.home, L"Visa"));

    for (int round = 0; round < 2; ++round)
        for (Computer* computer : {&two.a, &two.b, &c})
            EXPECT_NE(computer->sync(), SyncResult::Failed);
    for (const auto& [where, path] :
         {std::pair{"on A", two.a.home}, std::pair{"on B", two.b.home}, std::pair{"on C", c.home}}) {
        const std::vector<CardValues> cards = runtest::valuesOf(path);
        EXPECT_TRUE(holdsFile(cards, fromA)) << where << "\n" << runtest::listed(cards);
        EXPECT_TRUE(holdsFile(cards, fromB)) << where << "\n" << runtest::listed(cards);
    }
}

// B's user resolves the conflict by deleting B's own version and keeping the copy of A's as the one
// card. The card that is left is A's: as the copy when A left its card alone, or as A's card with
// the edit A made since, the copy then gone (its values are in that card or replaced by A's user).
TEST(CopyKeptInPlaceOfItsSource, IsTheOneCard)
{
    struct Case {
        const char* what;
        bool editedOnA;
        std::wstring notes;
    };
    for (const Case& c :
         {Case{"A left its card alone", false, L"first"}, Case{"A edited its card since", true, L"edited on A"}}) {
        SCOPED_TRACE(c.what);
        runtest::TwoComputers fresh;
        ASSERT_NO_FATAL_FAILURE(fresh.bringInStep());
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(fresh.a.home, L"Visa", L"2222"));
        ASSERT_EQ(fresh.a.sync(), SyncResult::Succeeded);
        ASSERT_NO_FATAL_FAILURE(runtest::setPassword(fresh.b.home, L"Visa", L"3333"));
        ASSERT_NE(fresh.b.sync(), SyncResult::Failed);
        ASSERT_NO_FATAL_FAILURE(runtest::deleteCard(fresh.b.home, cardWithPassword(fresh.b.home, L"3333").c_str()));
        ASSERT_NE(fresh.b.sync(), SyncResult::Failed);
        if (c.editedOnA)
            ASSERT_NO_FATAL_FAILURE(runtest::edit(fresh.a.home, L"Visa", c.notes));

        fresh.settle();
        for (const auto& [where, path] : fresh.everyWallet()) {
            std::vector<CardValues> cards = runtest::valuesOf(path);
            std::erase_if(cards, [](const CardValues& card) { return card.name == L"Amex"; });
            ASSERT_EQ(cards.size(), 1u) << where << "\n" << runtest::listed(cards);
            EXPECT_EQ(cards[0].password, L"2222") << where;
            EXPECT_EQ(cards[0].notes, c.notes) << where;
        }
    }
}

} // namespace copyvalues
