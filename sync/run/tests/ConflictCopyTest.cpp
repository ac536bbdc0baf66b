// A card changed differently on two computers is kept in both versions, the other computer's as a
// copy ("… 2"). When that computer then edits or deletes its card before it takes the merge, the
// copy's value is one its user edited away or deleted: it does not come back. A copy a user edited
// is the user's own card and stays.
#include "CardValues.h"
#include "SyncComputers.h"

#include "sync/testing/TestWallet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// Named apart: the test programs compile several sources as one.
namespace conflictcopy {

using runtest::Computer;
using runtest::deleteCard;
using runtest::edit;
using synctesting::TestWallet;

namespace {

// The notes of every card of the wallet, sorted: what a user finds, whatever the cards are named.
std::vector<std::wstring> notesIn(const std::wstring& path)
{
    std::vector<std::wstring> notes;
    for (const auto& [name, text] : synctesting::cardsOf(path))
        notes.push_back(text);
    std::sort(notes.begin(), notes.end());
    return notes;
}

std::string listed(const std::vector<std::wstring>& notes)
{
    std::string text;
    for (const std::wstring& line : notes)
        text += QString::fromStdWString(line).toStdString() + "\n";
    return text;
}

// The name of the card that holds these notes (read before the wallet is opened to change it).
std::wstring cardWithNotes(const std::wstring& path, const std::wstring& notes)
{
    for (const auto& [name, text] : synctesting::cardsOf(path))
        if (text == notes)
            return name;
    return {};
}

// A picture (the file's bytes and name) put on the card of that name.
void addPicture(const std::wstring& path, const std::wstring& name)
{
    runtest::putFile(path, name, DBWallet::DDCardRec::SLOT_PICTURE, synctesting::sampleBytes(300, 7), L"receipt.png");
}

// Two computers that reach one folder, in step; then both edit Visa, A syncs first and B merges A's
// upload: B's version keeps the card, A's is kept as a copy, on B and in the folder.
class ConflictCopy : public ::testing::Test, public runtest::TwoComputers {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(makeConflict(false)); }

    // `pictured`: Visa carries a picture from the start, in both versions and in the copy.
    void makeConflict(bool pictured)
    {
        {
            TestWallet wallet(a.home);
            const uint64_t bank = wallet.addCategory(L"Bank");
            for (const wchar_t* name : {L"Visa", L"Amex"})
                wallet.addCard(name, bank, L"first");
        }
        if (pictured)
            ASSERT_NO_FATAL_FAILURE(addPicture(a.home, L"Visa"));
        ASSERT_NO_FATAL_FAILURE(syncInStep());
        ASSERT_NO_FATAL_FAILURE(edit(a.home, L"Visa", L"edited on A"));
        ASSERT_EQ(a.sync(), SyncResult::Succeeded);
        ASSERT_NO_FATAL_FAILURE(edit(b.home, L"Visa", L"edited on B"));
        ASSERT_NE(b.sync(), SyncResult::Failed);
        ASSERT_EQ(notesIn(b.home), (std::vector<std::wstring>{L"edited on A", L"edited on B", L"first"}));
    }

    // Both computers sync until they agree; what both hold.
    std::vector<std::wstring> settled()
    {
        for (Computer* computer : {&a, &b, &a})
            EXPECT_NE(computer->sync(), SyncResult::Failed);
        const std::vector<std::wstring> notes = notesIn(a.home);
        EXPECT_EQ(notesIn(b.home), notes) << "A:\n" << listed(notes) << "B:\n" << listed(notesIn(b.home));
        return notes;
    }
};

// The conflict with Visa plain or carrying a picture.
class EitherPicture : public ConflictCopy, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(makeConflict(GetParam())); }
};

} // namespace

// With a picture, the copy's is the one its source had on both computers: an edit of the source
// after it still supersedes the copy.
TEST_P(EitherPicture, AnEditAfterTheCopyWasMadeIsNotUndoneByIt)
{
    ASSERT_NO_FATAL_FAILURE(edit(a.home, cardWithNotes(a.home, L"edited on A").c_str(), L"edited again on A"));
    const std::vector<std::wstring> notes = settled();
    // A's second edit and B's edit (made without seeing A's) both stay; A's first edit does not.
    EXPECT_EQ(notes, (std::vector<std::wstring>{L"edited again on A", L"edited on B", L"first"})) << listed(notes);
}

INSTANTIATE_TEST_SUITE_P(ConflictCopy, EitherPicture, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Pictured" : "Plain"; });

TEST_F(ConflictCopy, ADeletionAfterTheCopyWasMadeIsNotUndoneByIt)
{
    ASSERT_NO_FATAL_FAILURE(deleteCard(a.home, cardWithNotes(a.home, L"edited on A").c_str()));
    const std::vector<std::wstring> notes = settled();
    // B's edit, made without seeing the deletion, wins over it as always; A's version is gone.
    EXPECT_EQ(notes, (std::vector<std::wstring>{L"edited on B", L"first"})) << listed(notes);
}

TEST_F(ConflictCopy, ACopyAUserEditedStays)
{
    ASSERT_NO_FATAL_FAILURE(edit(b.home, cardWithNotes(b.home, L"edited on A").c_str(), L"kept on B"));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, cardWithNotes(a.home, L"edited on A").c_str(), L"edited again on A"));
    const std::vector<std::wstring> notes = settled();
    EXPECT_EQ(notes, (std::vector<std::wstring>{L"edited again on A", L"edited on B", L"first", L"kept on B"}))
        << listed(notes);
}

// B's user puts a picture on the copy of A's version and nothing else: the copy is B's card now.
// A's later edit of its card does not take it away, picture and all.
TEST_F(ConflictCopy, FaultACopyWhosePictureAUserAddedStays)
{
    ASSERT_NO_FATAL_FAILURE(addPicture(b.home, cardWithNotes(b.home, L"edited on A")));
    ASSERT_NE(b.sync(), SyncResult::Failed);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, cardWithNotes(a.home, L"edited on A").c_str(), L"edited again on A"));
    const std::vector<std::wstring> notes = settled();
    EXPECT_EQ(notes, (std::vector<std::wstring>{L"edited again on A", L"edited on A", L"edited on B", L"first"}))
        << listed(notes);
}

// Three computers, each with its own replica of a file-sync service's folder. C's edit of Visa reaches
// A and B before either syncs again; each has edited Visa too, and each keeps C's version as a copy
// of its own. The service keeps A's upload over B's: when B merges it, against C's upload which both
// read, neither side's edit was made from C's version, so it stays, once.
TEST(ConflictCopyRace, FaultTwoComputersThatEachKeptAThirdsVersionAsACopyKeepIt)
{
    ScratchFolder scratch;
    Computer a{scratch.path(), "A"}, b{scratch.path(), "B"}, c{scratch.path(), "C"};
    {
        TestWallet wallet(a.home);
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"first");
    }
    ASSERT_EQ(a.sync(true), SyncResult::Succeeded);
    for (Computer* other : {&b, &c}) {
        runtest::carry(a, *other);
        ASSERT_EQ(other->sync(true), SyncResult::Succeeded);
    }
    ASSERT_NO_FATAL_FAILURE(edit(c.home, cardWithNotes(c.home, L"first").c_str(), L"edited on C"));
    ASSERT_EQ(c.sync(), SyncResult::Succeeded);
    runtest::carry(c, a);
    runtest::carry(c, b);
    ASSERT_NO_FATAL_FAILURE(edit(a.home, cardWithNotes(a.home, L"first").c_str(), L"edited on A"));
    ASSERT_NO_FATAL_FAILURE(edit(b.home, cardWithNotes(b.home, L"first").c_str(), L"edited on B"));
    ASSERT_NE(a.sync(), SyncResult::Failed);
    ASSERT_NE(b.sync(), SyncResult::Failed);
    // The service keeps A's upload; B's is lost.
    runtest::carry(a, b);
    runtest::carry(a, c);
    for (Computer* computer : {&b, &a, &c}) {
        ASSERT_NE(computer->sync(), SyncResult::Failed);
        for (Computer* other : {&a, &b, &c})
            if (other != computer)
                runtest::carry(*computer, *other);
    }
    for (Computer* computer : {&a, &b, &c})
        ASSERT_NE(computer->sync(), SyncResult::Failed);
    const std::vector<std::wstring> expected{L"edited on A", L"edited on B", L"edited on C"};
    for (const Computer* computer : {&a, &b, &c})
        EXPECT_EQ(notesIn(computer->home), expected) << listed(notesIn(computer->home));
}

} // namespace conflictcopy
