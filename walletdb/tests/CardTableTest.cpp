/*
 * Exercises the card table of a wallet through the fixture's `wallet`: adding, finding, renaming,
 * moving, editing, replacing and deleting cards, and the shortcuts that point at them. A test
 * usually calls `fill` first, which makes three categories and records their ids and the card ids
 * in two maps that the later calls look up. Changes go through `wallet.change`, which hands back
 * the code its lambda returned, so one comparison covers both the step and its error. Many tests
 * then call `wallet.reopen`, so that what follows is checked against the stored file rather than
 * against memory. Some tests go below the records and compare block numbers, bytes written and
 * read counts to pin down how much of the file a change or a load touches.
 */
#include "CardWalletFixture.h"

#include "walletdb/DataRecordLister.h"
#include "walletdb/RecordText.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace DBWallet;
using cardtest::CardWalletTest;

namespace {

// The number is padded to three digits so that name order equals number order up to 999: "B card
// 009" sorts before "B card 010". The tests that step to the next or previous name depend on it,
// and the names also have equal lengths.
std::wstring cardName(wchar_t category, int number)
{
    wchar_t name[32];
    std::swprintf(name, 32, L"%lc card %03d", category, number);
    return name;
}

// Three categories A, B and C (named so), each with `perCategory` cards "A card 000" and on.
class CardTableTest : public CardWalletTest {
protected:
    // Adds cards number by number across the letters: A 000, B 000, C 000, A 001 and so on, in one
    // change. The block tests rely on this order, as it spreads each category over the whole
    // table. It returns void because the ASSERT macros need that. With 0 it makes the categories
    // and no card.
    void fill(int perCategory)
    {
        for (wchar_t letter : {L'A', L'B', L'C'}) {
            // `addCategory` takes a terminated string, so the single letter gets a zero after it.
            const wchar_t name[2] = {letter, 0};
            categories[letter] = wallet.addCategory(name);
        }
        ASSERT_EQ(wallet.change([&] {
            for (int i = 0; i < perCategory; ++i)
                for (wchar_t letter : {L'A', L'B', L'C'}) {
                    DDCardRec card;
                    makeCard(card, cardName(letter, i).c_str(), categories[letter]);
                    // The id is already in the card after `makeCard`, so it can be noted before
                    // the card is stored. The map key is the name given here; it does not follow a
                    // later rename or move.
                    ids[cardName(letter, i)] = card.LongLongFieldValue(DDCardRec::CARD_ID);
                    if (uint32_t code = wallet.cards.addCard(card, true))
                        return code;
                }
            // Written as `0u` so that both returns of the lambda have the same type; a plain 0
            // would be an int and the return type could not be deduced.
            return 0u;
        }),
                  0u);
    }

    // Stores a shortcut to the card `source` in the given category and returns the shortcut's own
    // id. Every shortcut gets the same name, even when two lie in one category, so tests tell them
    // apart by id. It uses EXPECT because a function with a return value cannot use ASSERT.
    uint64_t shortcutTo(uint64_t source, wchar_t category)
    {
        DDCardRec shortcut;
        EXPECT_EQ(shortcut.CreateShortcut(L"Shortcut", categories[category], source), 0u);
        EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(shortcut, true); }), 0u);
        return shortcut.LongLongFieldValue(DDCardRec::CARD_ID);
    }

    // The answer comes through `found` while the return code reports trouble, so a missing card is
    // a plain false with code 0 and not an error.
    bool exists(uint64_t id)
    {
        bool found = false;
        EXPECT_EQ(wallet.cards.cardExists(id, found), 0u);
        return found;
    }

    // Shortcuts are counted too, being records of the same table; the expected totals in the tests
    // include them.
    uint64_t count()
    {
        uint64_t cards = 0;
        EXPECT_EQ(wallet.cards.countCards(cards), 0u);
        return cards;
    }

    // Direction 0 steps forward in name order and 1 backward; a null or empty reference starts
    // from the end the direction comes from. A failure comes back as text such as "error 46", so a
    // test can compare a found name and an error in the same way.
    std::wstring next(wchar_t category, const wchar_t* reference, int direction, bool across = false)
    {
        DDCardRec card;
        const uint32_t code =
            across ? wallet.cards.nextCardAcrossCategories(categories[category], reference, card, direction)
                   : wallet.cards.nextCardByName(categories[category], reference, card, direction);
        if (code)
            return L"error " + std::to_wstring(code);
        EXPECT_FALSE(card.IsEncrypted()) << "the found card comes decrypted";
        return recordText(card, DDCardRec::NAME);
    }

    // `own` is the id of a card whose name does not count as taken, for suggesting a name to a
    // card that already exists. The default is an id no card here has, so every card in the
    // category counts.
    std::wstring suggest(wchar_t category, const std::wstring& base, uint64_t own = ~uint64_t(0))
    {
        wchar_t name[300];
        EXPECT_EQ(wallet.cards.suggestCardName(categories[category], base.c_str(), own, name, 300), 0u);
        return name;
    }

    // Both maps are filled by `fill` and start empty, as each test gets its own fixture object.
    // Reading with `[]` adds an entry of 0 for an unknown key, so a misspelt name yields id 0
    // instead of an error, and would also show up in loops over `ids`.
    std::map<wchar_t, uint64_t> categories;
    std::map<std::wstring, uint64_t> ids;
};

// Checks every stored record on its raw words.
class StoredRecordCheck : public DataRecordLister {
public:
    // Attaches a card view to the raw words and asks it whether it is encrypted, so the stored
    // form is judged without going through a lookup that could decrypt. Returning 0 lets the
    // listing go on to the next record.
    uint32_t listRecord(const uint16_t* record, int32_t, const uint16_t*) override
    {
        DDCardRec view;
        view.AttachRecord(record);
        ++records;
        encrypted += view.IsEncrypted() ? 1 : 0;
        return 0;
    }
    int records = 0;
    int encrypted = 0;
};

} // namespace

// Checks lookups by name, by id and by position on 3 x 100 cards, partly after a reopen. Names
// match without regard to letter case, but only inside the category asked for.
TEST_F(CardTableTest, ThreeHundredCardsAreFoundByNameInAnyLetterCase)
{
    fill(100);
    EXPECT_EQ(count(), 300u);
    StoredRecordCheck check;
    ASSERT_EQ(wallet.cards.forEachLoadedCard(check), 0u);
    EXPECT_EQ(check.records, 300);
    EXPECT_EQ(check.encrypted, 300) << "a stored card is always encrypted";

    ASSERT_EQ(wallet.reopen(), 0u);
    DDCardRec card;
    // The last argument asks for the protected part to be decrypted, which is why the value field
    // can be compared two lines on.
    ASSERT_EQ(wallet.cards.getCardByName(categories[L'B'], L"b CARD 042", card, true), 0u);
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), ids[L"B card 042"]);
    EXPECT_EQ(recordText(card, 0x8017), L"B card 042 value 1");
    // Here the name comes before the category, the other way round from `getCardByName`. The view
    // stays encrypted, yet its name is readable, so names are kept outside the protected part.
    ASSERT_EQ(wallet.cards.getCardViewByName(L"B Card 042", categories[L'B'], card), 0u);
    EXPECT_TRUE(card.IsEncrypted());
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"B card 042");
    EXPECT_EQ(wallet.cards.getCardByName(categories[L'A'], L"B card 042", card, true), DBW_RECORD_NOT_FOUND);

    // A position is an offset in 16-bit words from the start of the table. `getCardIndex` turns a
    // pointer into the table back into that offset, and answers 0 for a pointer that does not lie
    // in it.
    uint32_t position = 0;
    ASSERT_EQ(wallet.cards.findCardByName(L"C CARD 099", categories[L'C'], position), 0u);
    EXPECT_EQ(wallet.cards.getCardIndex(wallet.cards.table().words() + position), position);
    const uint16_t outside[1] = {1};
    EXPECT_EQ(wallet.cards.getCardIndex(outside), 0u);
    ASSERT_EQ(wallet.cards.getCard(ids[L"C card 099"], card), 0u);
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"C card 099");
    EXPECT_EQ(wallet.cards.getCard(0xDEAD, card), DBW_RECORD_NOT_FOUND);
}

TEST_F(CardTableTest, RenamingKeepsNamesUniqueInACategory)
{
    // Three refusals come first (blank name, name taken in another letter case, no such card),
    // then two renames that must pass. The refused ones must leave nothing behind, which the final
    // count of 3 x 3 = 9 helps to show.
    fill(3);
    const uint64_t a = categories[L'A'];
    EXPECT_EQ(wallet.change([&] { return wallet.cards.renameCard(a, L"A card 000", L""); }), DBW_NAME_IS_BLANK);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.renameCard(a, L"A card 000", L"a card 001"); }),
              DBW_CARD_ALREADY_EXISTS);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.renameCard(a, L"No such card", L"New"); }), DBW_RECORD_NOT_FOUND);
    // The only card with this name is the one being renamed, so the duplicate check must leave
    // that card out.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.renameCard(a, L"A card 000", L"A CARD 000"); }), 0u)
        << "a change of letter case only";
    ASSERT_EQ(wallet.change([&] { return wallet.cards.renameCard(a, L"A card 001", L"B card 001"); }), 0u)
        << "the name of a card in another category";
    ASSERT_EQ(wallet.reopen(), 0u);
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCard(ids[L"A card 000"], card), 0u);
    EXPECT_EQ(recordText(card, DDCardRec::NAME), L"A CARD 000");
    ASSERT_EQ(wallet.cards.getCardByName(a, L"B card 001", card, true), 0u);
    // `ids` still has the card under its first name, so equal ids show that the rename kept the
    // record's identity.
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), ids[L"A card 001"]);
    EXPECT_EQ(recordText(card, 0x8016), L"A card 001 value 0") << "the protected part survived";
    EXPECT_EQ(count(), 9u);
}

TEST_F(CardTableTest, MovingToAnotherCategory)
{
    fill(3);
    // Sets up the clash: category B now holds an "A card 001" of its own, so moving the one from A
    // into B must be refused. Names need to be unique within a category, not across them.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.renameCard(categories[L'B'], L"B card 002", L"A card 001"); }),
              0u);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.moveCard(categories[L'A'], L"A card 001", categories[L'B']); }),
              DBW_CARD_ALREADY_EXISTS);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.moveCard(categories[L'A'], L"A card 001", 0xDEAD); }),
              DBW_CATEGORY_NOT_PRESENT);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.moveCard(categories[L'A'], L"A card 009", categories[L'C']); }),
              DBW_RECORD_NOT_FOUND);
    // The source name is given in another letter case, so the move finds its card the same way the
    // lookups do.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.moveCard(categories[L'A'], L"a card 000", categories[L'C']); }),
              0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCardByName(categories[L'C'], L"A card 000", card, true), 0u);
    // Being found under C is not enough: the parent id inside the record has to have changed as
    // well.
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::PARENT_ID), categories[L'C']);
    EXPECT_EQ(wallet.cards.getCardByName(categories[L'A'], L"A card 000", card, true), DBW_RECORD_NOT_FOUND);
}

// A move is the user's save: a card moved away and back is not the record it was (a sync tells it
// from a card nobody touched by its stored record), and its protected part is kept.
TEST_F(CardTableTest, ACardMovedAwayAndBackIsStoredAnew)
{
    fill(3);
    // Copies the record's words out, as the card they come from is gone when the lambda returns.
    // `GetLength` counts 16-bit words, so it can be added straight to the record pointer.
    const auto stored = [&] {
        DDCardRec card;
        EXPECT_EQ(wallet.cards.getCard(ids[L"A card 001"], card), 0u);
        return std::vector<uint16_t>(card.GetRecord(), card.GetRecord() + card.GetLength());
    };
    const std::vector<uint16_t> before = stored();
    // Moves the card from A to C and back in two separate changes. Afterwards category, name, id
    // and protected value are as before, so a difference in the stored words comes from the saving
    // itself.
    for (const std::pair<wchar_t, wchar_t>& move : {std::pair{L'A', L'C'}, std::pair{L'C', L'A'}})
        ASSERT_EQ(wallet.change([&] {
            return wallet.cards.moveCard(categories[move.first], L"A card 001", categories[move.second]);
        }),
                  0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    EXPECT_NE(stored(), before);
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCardByName(categories[L'A'], L"A card 001", card, true), 0u);
    EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), ids[L"A card 001"]);
    EXPECT_EQ(recordText(card, 0x8016), L"A card 001 value 0");
    EXPECT_EQ(count(), 9u);
}

TEST_F(CardTableTest, DeletingACardTakesItsShortcuts)
{
    fill(3);
    const uint64_t target = ids[L"A card 001"];
    const uint64_t inB = shortcutTo(target, L'B');
    const uint64_t inC = shortcutTo(target, L'C');
    const uint64_t other = shortcutTo(ids[L"A card 002"], L'C');
    WalletDatabase::RemovedShortcutList removed;
    // With `true` the card's shortcuts go in the same change, and each is reported in `removed`
    // with its id and the category it was in. The deleted card itself is not on that list.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(target, true, &removed); }), 0u);
    EXPECT_FALSE(exists(target));
    EXPECT_FALSE(exists(inB));
    EXPECT_FALSE(exists(inC));
    EXPECT_TRUE(exists(other));
    std::vector<std::pair<uint64_t, uint64_t>> listed;
    for (const auto& shortcut : removed)
        listed.emplace_back(shortcut.id, shortcut.parentId);
    // The order is part of the check: the shortcut in B was added first and is listed first.
    EXPECT_EQ(listed, (std::vector<std::pair<uint64_t, uint64_t>>{{inB, categories[L'B']}, {inC, categories[L'C']}}));
    EXPECT_EQ(wallet.change([&] { return wallet.cards.deleteCard(target, true, &removed); }), DBW_RECORD_NOT_FOUND);

    // A card deleted without its shortcuts leaves them to the clean-up at closing time.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(ids[L"A card 002"], false, nullptr); }), 0u);
    EXPECT_TRUE(exists(other));
    // Now that its source card is gone, `other` counts as an orphan and this call removes it; the
    // line before shows that the deletion alone had left it in place.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteOrphanedShortcuts(); }), 0u);
    EXPECT_FALSE(exists(other));
    // 9 cards and 3 shortcuts make 12. The first deletion takes 3 records, the second 1 and the
    // clean-up 1, which leaves 7.
    EXPECT_EQ(count(), 7u);
}

TEST_F(CardTableTest, ManyDeletionsInATransactionWriteTheTableOnce)
{
    // 3 x 667 = 2001 cards, so that the table spans enough blocks for writing once and writing
    // after each deletion to differ clearly.
    fill(667);
    const uint64_t toDeleted = shortcutTo(ids[L"B card 300"], L'A');
    const uint64_t toKept = shortcutTo(ids[L"B card 301"], L'C');
    const uint64_t listedShortcut = shortcutTo(ids[L"A card 100"], L'C');
    uint32_t section = 0;
    ASSERT_EQ(wallet.cards.sectionNumber(true, section), 0u);
    const size_t tableBlocks = image().sections.at(section).dataBlocks.size();
    // "A card 100" is the doomed card that `fill` added earliest: 300 cards come before it,
    // against 901 before "B card 300" and 1802 before "C card 600". Its position therefore marks
    // where the table starts to change.
    uint32_t firstErased = 0;
    ASSERT_EQ(wallet.cards.findCardByName(L"A card 100", categories[L'A'], firstErased), 0u);
    // The file counts the bytes written since it was made, so the cost of the change is the
    // difference between two readings. Division by 512 turns bytes into blocks.
    const int64_t writtenBefore = platform.files().file(cardtest::kWalletPath)->faults.bytesWritten / 512;

    // A shortcut that went with its card, and an id that never was, are not there any more.
    const std::vector<uint64_t> doomed = {ids[L"C card 600"], ids[L"A card 100"], listedShortcut, ids[L"B card 300"],
                                          ~uint64_t(0)};
    WalletDatabase::RemovedShortcutList removed;
    ASSERT_EQ(wallet.change([&] {
        // "Not found" is expected for two of the five ids and is passed over; any other code ends
        // the loop and becomes the result of the whole change.
        for (const uint64_t id : doomed)
            if (const uint32_t code = wallet.cards.deleteCard(id, true, &removed); code && code != DBW_RECORD_NOT_FOUND)
                return code;
        return 0u;
    }),
              0u);

    // The blocks from the first erased card on are written once, at the end of the transaction,
    // beside a few of bookkeeping; a save after each deletion would write most of them each time.
    const int64_t written = platform.files().file(cardtest::kWalletPath)->faults.bytesWritten / 512 - writtenBefore;
    // A block of 512 bytes holds 256 words, so `firstErased / 256` is the number of blocks before
    // the first change. With 950 blocks and a first position of 38400, 150 blocks stay as they are
    // and at most 800 + 6 may be written.
    EXPECT_LE(written, int64_t(tableBlocks - firstErased / 256) + 6);
    std::vector<uint64_t> listed;
    for (const auto& shortcut : removed)
        listed.push_back(shortcut.id);
    // Both lists are sorted because the order in which the shortcuts are reported is not under
    // test here.
    std::sort(listed.begin(), listed.end());
    std::vector<uint64_t> expected = {toDeleted, listedShortcut};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);

    ASSERT_EQ(wallet.reopen(), 0u);
    // Three shortcuts were added to 2001 cards. Gone are three cards and two shortcuts; the two
    // ids that were not found take nothing more away, so 1999 remain.
    EXPECT_EQ(count(), 2001u + 3 - 5);
    for (const uint64_t gone : {ids[L"C card 600"], ids[L"A card 100"], ids[L"B card 300"], listedShortcut, toDeleted})
        EXPECT_FALSE(exists(gone));
    EXPECT_TRUE(exists(toKept));
    // Each surviving card must still be reachable by id under its own name, although the deletions
    // have shifted the records after them.
    for (const auto& [name, id] : ids) {
        if (name == L"C card 600" || name == L"A card 100" || name == L"B card 300")
            continue;
        DDCardRec card;
        ASSERT_EQ(wallet.cards.getCard(id, card), 0u) << name;
        EXPECT_EQ(recordText(card, DDCardRec::NAME), name);
    }
}

TEST_F(CardTableTest, AShortcutMadeAfterADeletionFoundNoneStillGoesWithItsCard)
{
    fill(3);
    // The first deletion learns that the table holds no shortcut.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(ids[L"A card 000"], true, nullptr); }), 0u);
    // A shortcut added now must undo the earlier finding that there are none. If it did not, the
    // next deletion would skip its search and leave this shortcut behind.
    const uint64_t added = shortcutTo(ids[L"A card 001"], L'B');
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(ids[L"A card 001"], true, nullptr); }), 0u);
    EXPECT_FALSE(exists(added));
    // And after a reload, which forgets what was learnt.
    const uint64_t reloaded = shortcutTo(ids[L"A card 002"], L'C');
    ASSERT_EQ(wallet.reopen(), 0u);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(ids[L"A card 002"], true, nullptr); }), 0u);
    EXPECT_FALSE(exists(reloaded));
    // Three of the nine cards were deleted and both shortcuts went with theirs, so 6 remain.
    EXPECT_EQ(count(), 6u);
}

// A close looks for shortcuts whose card is gone only where the table may hold a shortcut: what
// the table knows of its shortcuts must follow every kind of change.
TEST_F(CardTableTest, AnOrphanedShortcutIsFoundAfterEveryKindOfChange)
{
    fill(3);
    EXPECT_TRUE(exists(ids[L"A card 000"]));
    EXPECT_FALSE(wallet.cards.mayHoldOrphanedShortcuts());
    // Deletes a card and leaves its shortcuts, which is how an orphan comes about. The lambda
    // returns nothing, so ASSERT may be used in it.
    const auto deleteAlone = [&](uint64_t id) {
        ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(id, false, nullptr); }), 0u);
    };

    // Added, then its card deleted without it.
    const uint64_t added = shortcutTo(ids[L"A card 001"], L'B');
    // A shortcut whose card still exists does not count: the answer turns true only once the
    // source card is gone.
    EXPECT_FALSE(wallet.cards.mayHoldOrphanedShortcuts());
    deleteAlone(ids[L"A card 001"]);
    EXPECT_TRUE(wallet.cards.mayHoldOrphanedShortcuts());
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteOrphanedShortcuts(); }), 0u);
    EXPECT_FALSE(exists(added));
    EXPECT_FALSE(wallet.cards.mayHoldOrphanedShortcuts());

    // A card made a shortcut by an edit, then its card deleted.
    DDCardRec card;
    ASSERT_EQ(wallet.cards.getCard(ids[L"B card 000"], card), 0u);
    // Setting the source id turns an ordinary card into a shortcut without adding a record, so the
    // table has to notice this on an update and not just on an add.
    ASSERT_EQ(card.SetLongLongField(DDCardRec::SHORTCUT_SOURCE_ID, ids[L"A card 002"]), 0u);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.updateCard(ids[L"B card 000"], card, true); }), 0u);
    EXPECT_FALSE(wallet.cards.mayHoldOrphanedShortcuts());
    deleteAlone(ids[L"A card 002"]);
    EXPECT_TRUE(wallet.cards.mayHoldOrphanedShortcuts());

    // The orphan deleted by hand: none is left.
    deleteAlone(ids[L"B card 000"]);
    // Removing the last orphan by an ordinary deletion must bring the answer back to false, as the
    // clean-up did above.
    EXPECT_FALSE(wallet.cards.mayHoldOrphanedShortcuts());
}

TEST_F(CardTableTest, ClearingACategoryTakesShortcutsElsewhere)
{
    fill(3);
    const uint64_t toA = shortcutTo(ids[L"A card 000"], L'C');
    const uint64_t toB = shortcutTo(ids[L"B card 000"], L'C');
    WalletDatabase::RemovedShortcutList removed;
    // Clearing takes the three cards of A and also the shortcut to one of them that lies in C. Of
    // these, `removed` names just the shortcut. 11 records less 4 leaves the 7 counted below.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.clearCategory(categories[L'A'], &removed); }), 0u);
    ASSERT_EQ(wallet.reopen(), 0u);
    EXPECT_EQ(count(), 7u);
    EXPECT_FALSE(exists(toA));
    EXPECT_TRUE(exists(toB));
    ASSERT_EQ(removed.count(), 1u);
    EXPECT_EQ(removed.head()->value.id, toA);
    DDCardRec card;
    // A null reference asks for the first card, so "not found" here means that the category is
    // empty.
    EXPECT_EQ(wallet.cards.nextCardByName(categories[L'A'], nullptr, card, 0), DBW_RECORD_NOT_FOUND);
}

TEST_F(CardTableTest, SuggestedNamesAreFreeAndFitIn255Characters)
{
    fill(2);
    EXPECT_EQ(suggest(L'A', L"New card"), L"New card");
    // The name is taken in another letter case, so a number is added, and the spelling passed in
    // is kept. Numbering starts at 2 and goes up until a name is free, as the next suggestion
    // shows.
    EXPECT_EQ(suggest(L'A', L"a card 000"), L"a card 000 2");
    addCard(L"A card 000 2", categories[L'A']);
    EXPECT_EQ(suggest(L'A', L"A card 000"), L"A card 000 3");
    EXPECT_EQ(suggest(L'A', L"A card 000", ids[L"A card 000"]), L"A card 000") << "the card's own name";
    // The same name is free in B, because taken names are looked for in the one category.
    EXPECT_EQ(suggest(L'B', L"A card 000"), L"A card 000");

    const std::wstring longName(255, L'x');
    addCard(longName.c_str(), categories[L'B']);
    const std::wstring suggested = suggest(L'B', longName);
    // 253 characters and the two of " 2" make 255, so the base is cut to make room for the number.
    // The next call starts from the uncut name again and must find " 3", not add a number to the
    // cut name.
    EXPECT_EQ(suggested, std::wstring(253, L'x') + L" 2");
    addCard(suggested.c_str(), categories[L'B']);
    EXPECT_EQ(suggest(L'B', longName), std::wstring(253, L'x') + L" 3");
}

TEST_F(CardTableTest, NextCardByNameWithinAndAcrossCategories)
{
    fill(100);
    EXPECT_EQ(next(L'B', L"b card 050", 0), L"B card 051");
    EXPECT_EQ(next(L'B', L"B card 050", 1), L"B card 049");
    EXPECT_EQ(next(L'B', nullptr, 0), L"B card 000");
    EXPECT_EQ(next(L'B', L"", 1), L"B card 099");
    // Within one category the search stops at the last name; the wrap to another category belongs
    // to the search across them.
    EXPECT_EQ(next(L'B', L"B card 099", 0), L"error 46");
    // The reference need not be a card's name. "B card 0505" sorts after "B card 050" and before
    // "B card 051", so the step forward gives 051.
    EXPECT_EQ(next(L'B', L"B card 0505", 0), L"B card 051") << "between two names";

    EXPECT_EQ(next(L'A', L"A card 099", 0, true), L"B card 000");
    EXPECT_EQ(next(L'C', L"C card 099", 0, true), L"A card 000") << "from the last category to the first";
    EXPECT_EQ(next(L'A', L"A card 000", 1, true), L"C card 099") << "backwards from the first to the last";
    EXPECT_EQ(next(L'B', L"B card 010", 0, true), L"B card 011");
}

TEST_F(CardTableTest, NextAcrossCategoriesEndsAtTheStart)
{
    // Makes the three categories without cards, so the search has to pass empty ones on its way.
    fill(0);
    addCard(L"Only", categories[L'B']);
    // The search goes through C and A and comes back to B, where the only card is the one it
    // started from. It must then end with an error instead of returning that card or going round
    // again.
    EXPECT_EQ(next(L'B', L"Only", 0, true), L"error 46");
    EXPECT_EQ(next(L'B', L"Only", 1, true), L"error 46");
    EXPECT_EQ(next(L'A', nullptr, 0, true), L"Only");
}

TEST_F(CardTableTest, AnEditWritesOnlyTheBlocksItChanges)
{
    fill(667);
    uint32_t section = 0;
    ASSERT_EQ(wallet.cards.sectionNumber(true, section), 0u);
    // The block numbers that hold the table, in table order. A block that is changed gets a new
    // number when written, so comparing two such lists shows which blocks were rewritten.
    auto blocks = [&] { return image().sections.at(section).dataBlocks; };
    auto writtenBlocks = [&] { return platform.files().file(cardtest::kWalletPath)->faults.bytesWritten / 512; };
    // A copy, so that it can be compared after the table has been changed and loaded again.
    auto tableWords = [&] {
        const CardDataTable& table = wallet.cards.table();
        return std::vector<uint16_t>(table.words(), table.words() + table.used());
    };
    ASSERT_GT(blocks().size(), 900u);

    // A value of the same length keeps the card's length; a longer one moves every card after it.
    const struct {
        const wchar_t* name;
        const wchar_t* value;
        bool sameLength;
    } edits[] = {
        {L"B card 333", L"B card 333 value X", true},
        {L"A card 000", L"A card 000 value Y", true},
        {L"C card 666", L"C card 666 value Z", true},
        {L"A card 400", L"a longer value than before", false},
    };
    for (const auto& edit : edits) {
        uint32_t position = 0;
        ASSERT_EQ(wallet.cards.findCardByName(edit.name, categories[edit.name[0]], position), 0u);
        // The first word of a record is its length in words. It is read before the edit, while it
        // still describes the old record.
        const uint32_t length = wallet.cards.table().words()[position];
        const std::vector<uint32_t> before = blocks();
        const std::vector<uint16_t> wordsBefore = tableWords();
        const int64_t writtenBefore = writtenBlocks();
        ASSERT_EQ(wallet.change([&] {
            DDCardRec card;
            uint32_t code = wallet.cards.getCardByName(categories[edit.name[0]], edit.name, card, true);
            if (!code)
                code = card.SetCharField(DDCardRec::FIRST_CARD_FIELD + 1, edit.value);
            return code ? code : wallet.cards.updateCard(card.LongLongFieldValue(DDCardRec::CARD_ID), card, true);
        }),
                  0u);
        const std::vector<uint32_t> after = blocks();
        // The blocks are compared index by index, so the longer value must still fit in the same
        // number of blocks.
        ASSERT_EQ(after.size(), before.size());
        // A record at word 500 with 120 words covers words 500 to 619, so blocks 500 / 256 = 1 to
        // 619 / 256 = 2. If the length changes, everything behind the record shifts and the range
        // runs to the last block.
        const size_t first = position / 256;
        const size_t last = edit.sameLength ? (position + length - 1) / 256 : after.size() - 1;
        size_t moved = 0;
        for (size_t b = 0; b < after.size(); ++b) {
            EXPECT_EQ(after[b] != before[b], b >= first && b <= last) << edit.name << ", block " << b;
            moved += after[b] != before[b] ? 1 : 0;
        }
        // Every moved block is written once, beside a few blocks of bookkeeping.
        EXPECT_GE(writtenBlocks() - writtenBefore, int64_t(moved)) << edit.name;
        EXPECT_LE(writtenBlocks() - writtenBefore, int64_t(moved) + 6) << edit.name;

        // After a reopen every other card holds the words it had, where it had them.
        ASSERT_EQ(wallet.reopen(), 0u);
        // Brings the table into memory after the reopen; `tableWords` reads it directly and needs
        // it there.
        ASSERT_TRUE(wallet.cards.hasCards());
        const std::vector<uint16_t> wordsAfter = tableWords();
        if (edit.sameLength) {
            ASSERT_EQ(wordsAfter.size(), wordsBefore.size());
        }
        EXPECT_TRUE(std::equal(wordsBefore.begin(), wordsBefore.begin() + position, wordsAfter.begin())) << edit.name;
        // The words behind the edited record. With 1000 words, position 300 and length 100 there
        // are 600. They are compared from the back, so the check also holds when the longer value
        // has shifted them.
        const size_t tail = wordsBefore.size() - position - length;
        EXPECT_TRUE(std::equal(wordsBefore.end() - tail, wordsBefore.end(), wordsAfter.end() - tail)) << edit.name;
        DDCardRec card;
        ASSERT_EQ(wallet.cards.getCardByName(categories[edit.name[0]], edit.name, card, true), 0u);
        EXPECT_EQ(recordText(card, DDCardRec::FIRST_CARD_FIELD + 1), edit.value);
    }
    EXPECT_EQ(count(), 2001u);
}

TEST_F(CardTableTest, ALoadReadsTheTableInRunsOfAdjacentBlocks)
{
    fill(667);
    uint32_t section = 0;
    ASSERT_EQ(wallet.cards.sectionNumber(true, section), 0u);
    // Taken before the reopen, as are the words, to have something to measure the later load
    // against.
    const size_t blocks = image().sections.at(section).dataBlocks.size();
    const std::vector<uint16_t> words(wallet.cards.table().words(),
                                      wallet.cards.table().words() + wallet.cards.table().used());
    ASSERT_EQ(wallet.reopen(), 0u);
    const int readsBefore = platform.files().file(cardtest::kWalletPath)->faults.reads;
    // This is the call that loads the table, so the two readings of the counter stand right around
    // it.
    ASSERT_TRUE(wallet.cards.hasCards());
    const int reads = platform.files().file(cardtest::kWalletPath)->faults.reads - readsBefore;
    // The table was written as it grew, so its blocks lie in a few runs between index blocks.
    EXPECT_LT(reads, int(blocks / 20)) << blocks << " blocks";
    EXPECT_EQ(
        std::vector<uint16_t>(wallet.cards.table().words(), wallet.cards.table().words() + wallet.cards.table().used()),
        words);
}

TEST_F(CardTableTest, EveryCardIsFoundByIdThroughInsertsDeletesAndMoves)
{
    fill(50);
    // Gives the card's name or the error as text, like `next`, so that present and missing cards
    // are checked in the same form.
    auto found = [&](uint64_t id) {
        DDCardRec card;
        const uint32_t code = wallet.cards.getCard(id, card);
        return code ? L"error " + std::to_wstring(code) : recordText(card, DDCardRec::NAME);
    };
    // Deleting, growing, shrinking and adding cards moves the records after them.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(ids[L"A card 010"], true, nullptr); }), 0u);
    ASSERT_EQ(wallet.change(
                  [&] { return wallet.cards.renameCard(categories[L'B'], L"B card 020", L"B card 020 now longer"); }),
              0u);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.renameCard(categories[L'C'], L"C card 030", L"C"); }), 0u);
    // This must come before category A is cleared: the card then belongs to C and has to survive
    // the clearing.
    ASSERT_EQ(wallet.change([&] { return wallet.cards.moveCard(categories[L'A'], L"A card 005", categories[L'C']); }),
              0u);
    const uint64_t added = addCard(L"Added", categories[L'B']);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.clearCategory(categories[L'A'], nullptr); }), 0u);

    EXPECT_EQ(found(added), L"Added");
    EXPECT_EQ(found(ids[L"A card 010"]), L"error 46");
    EXPECT_EQ(found(ids[L"A card 011"]), L"error 46") << "cleared with its category";
    EXPECT_EQ(found(ids[L"A card 005"]), L"A card 005") << "moved out before the clearing";
    EXPECT_EQ(found(ids[L"B card 020"]), L"B card 020 now longer");
    EXPECT_EQ(found(ids[L"C card 030"]), L"C");
    for (wchar_t letter : {L'B', L'C'})
        for (int i = 0; i < 50; ++i) {
            // "B card 020" and "C card 030" have new names, checked above, so these two numbers
            // are passed over for both letters.
            if (i == 20 || i == 30)
                continue;
            EXPECT_EQ(found(ids[cardName(letter, i)]), cardName(letter, i));
        }
    ASSERT_EQ(wallet.reopen(), 0u);
    EXPECT_EQ(found(ids[L"B card 049"]), L"B card 049");
}

TEST_F(CardTableTest, ReplacingByNameAnswersTheFailingStep)
{
    fill(2);
    // The new card has the same name as a stored one but an id of its own, which later shows that
    // the old record was replaced and not edited.
    DDCardRec card;
    makeCard(card, L"A card 001", categories[L'A']);
    ASSERT_EQ(card.SetCharField(0x8016, L"replacement"), 0u);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.replaceCardByName(categories[L'A'], L"Missing", card, true); }),
              DBW_RECORD_NOT_FOUND);
    EXPECT_EQ(count(), 6u);
    wallet.unlocked = false;
    // Without the key the new card cannot be encrypted, and the replacement must fail as a whole.
    // That the same call succeeds once unlocked shows that the old card was still there under its
    // name.
    EXPECT_EQ(
        wallet.change([&] { return wallet.cards.replaceCardByName(categories[L'A'], L"A card 001", card, true); }),
        DBW_PASSWORD_NOT_GIVEN);
    wallet.unlocked = true;
    ASSERT_EQ(
        wallet.change([&] { return wallet.cards.replaceCardByName(categories[L'A'], L"A card 001", card, true); }), 0u);
    EXPECT_EQ(count(), 6u);
    // The old id is gone while the count stays at 6: one record went and one came, under the same
    // name.
    EXPECT_FALSE(exists(ids[L"A card 001"]));
    DDCardRec stored;
    ASSERT_EQ(wallet.cards.getCardByName(categories[L'A'], L"A card 001", stored, true), 0u);
    EXPECT_EQ(recordText(stored, 0x8016), L"replacement");
}

TEST_F(CardTableTest, ALockedWalletListsButDoesNotDecryptOrEncrypt)
{
    fill(2);
    wallet.unlocked = false;
    DDCardRec card;
    EXPECT_EQ(wallet.cards.getCardByName(categories[L'A'], L"A card 000", card, true), DBW_PASSWORD_NOT_GIVEN);
    // With `false` the card is handed out still encrypted, which needs no key. The step to the
    // next card has no such choice and fails while the wallet is locked.
    ASSERT_EQ(wallet.cards.getCardByName(categories[L'A'], L"A card 000", card, false), 0u);
    EXPECT_TRUE(card.IsEncrypted());
    EXPECT_EQ(wallet.cards.nextCardByName(categories[L'A'], nullptr, card, 0), DBW_PASSWORD_NOT_GIVEN);

    DDCardRec plain;
    makeCard(plain, L"Plain", categories[L'A']);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(plain, true); }), DBW_PASSWORD_NOT_GIVEN);
    // An encrypted card needs no key to be stored.
    ASSERT_EQ(card.SetCharField(DDCardRec::NAME, L"Copy"), 0u);
    ASSERT_EQ(card.SetLongLongField(DDCardRec::CARD_ID, 77), 0u);
    EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(card, false); }), 0u);

    struct Counter : DDCardRecLister {
        // Counts the card and returns 0, so the listing goes on.
        uint32_t listCard(uint32_t, DDCardRec&) override { return ++listed, 0u; }
        uint32_t listed = 0;
    } counter;
    EXPECT_EQ(wallet.cards.forEachCard(counter, false), 0u);
    // 3 x 2 cards from `fill` and the encrypted copy; the plain card was refused.
    EXPECT_EQ(counter.listed, 7u);
    EXPECT_EQ(wallet.cards.forEachCard(counter, true), DBW_PASSWORD_NOT_GIVEN);

    wallet.unlocked = true;
    EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(plain, false); }), DBW_PASSWORD_NOT_GIVEN)
        << "a plain card is stored only when it may be encrypted";
}

TEST_F(CardTableTest, CreatingTheTablesFillsTheSettingsRecord)
{
    // The section numbers come from the settings record in the file, and the image of the file is
    // then checked at those numbers, so the two have to agree.
    SettingsRecord settings;
    ASSERT_EQ(settings.read(wallet.file), 0u);
    const uint16_t categorySection = settings.get16(SettingsRecord::CATEGORY_SECTION);
    const uint16_t cardSection = settings.get16(SettingsRecord::CARD_SECTION);
    const uint16_t secondSection = settings.get16(SettingsRecord::SECOND_CARD_SECTION);
    EXPECT_GE(categorySection, 2);
    EXPECT_GE(cardSection, 2);
    EXPECT_GE(secondSection, 2);
    EXPECT_NE(cardSection, secondSection);
    EXPECT_EQ(settings.get16(SettingsRecord::CATEGORY_MARKER), 144);
    EXPECT_EQ(settings.get16(SettingsRecord::CATEGORY_FORMAT), 1);
    EXPECT_EQ(settings.get16(SettingsRecord::ENCRYPTION_TYPE), 5);
    EXPECT_EQ(settings.get16(SettingsRecord::SECOND_ENCRYPTION_TYPE), 5);
    EXPECT_TRUE(settings.hasFlag(SettingsRecord::FLAG_SECOND_ENCRYPTION_TYPE));
    const blockfiletest::ImageState state = image();
    EXPECT_EQ(state.sections.at(categorySection).type, 3);
    EXPECT_EQ(state.sections.at(categorySection).info, 1) << "a byte stream";
    EXPECT_EQ(state.sections.at(cardSection).info, 2);
    EXPECT_EQ(state.sections.at(secondSection).info, 2);

    // Format 13 keeps its key records in a section of its own and makes no second card section.
    DBWallet::SettingsRecord format13;
    // The key record section is the one field set in this fresh record, and it is what makes
    // `create` leave out the second card section. `create` puts the new section numbers into the
    // record it is given.
    format13.set16(SettingsRecord::KEY_RECORD_SECTION, 9);
    ASSERT_EQ(wallet.change([&] { return wallet.cards.create(format13); }), 0u);
    EXPECT_EQ(format13.get16(SettingsRecord::SECOND_CARD_SECTION), 0);
    EXPECT_NE(format13.get16(SettingsRecord::CARD_SECTION), 0);
}

TEST_F(CardTableTest, EqualCategoryNamesDoNotMakeTheSearchCircle)
{
    const uint64_t firstX = wallet.addCategory(L"X");
    const uint64_t secondX = wallet.addCategory(L"X");
    wallet.addCategory(L"Y");
    addCard(L"Only", secondX);
    // Name order never steps from one X to the other: from the second X the search passes Y,
    // wraps to the first X and would go round between them for ever.
    DDCardRec card;
    EXPECT_EQ(wallet.cards.nextCardAcrossCategories(secondX, L"Only", card, 0), DBW_RECORD_NOT_FOUND);
    // "Only" lies in the second X, but a step by name from the first X goes on to Y, so the card
    // is not reached and the search still has to end.
    EXPECT_EQ(wallet.cards.nextCardAcrossCategories(firstX, nullptr, card, 0), DBW_RECORD_NOT_FOUND);
}

// Edits that move the cards after them (longer and shorter values) and deletions in between:
// every card is still found by its id, and a deleted one is not.
TEST_F(CardTableTest, CardsAreFoundByIdThroughEditsThatMoveThemAndThroughDeletions)
{
    fill(40);
    // Names of the cards not yet deleted. The map gives them in name order, so the list starts the
    // same in each run.
    std::vector<std::wstring> live;
    for (const auto& [name, id] : ids)
        live.push_back(name);
    std::vector<uint64_t> deleted;
    // A fixed seed: the standard defines the numbers this generator yields, so a failing sequence
    // of edits and deletions can be repeated.
    std::mt19937 random(7);
    while (live.size() > 10) {
        const size_t pick = random() % live.size();
        // A copy, since the entry is erased from `live` below while the name is still needed for
        // messages.
        const std::wstring name = live[pick];
        const uint64_t id = ids[name];
        if (random() % 2) {
            ASSERT_EQ(wallet.change([&] { return wallet.cards.deleteCard(id, false, nullptr); }), 0u) << name;
            live.erase(live.begin() + std::ptrdiff_t(pick));
            deleted.push_back(id);
        } else {
            // Between 1 and 80 characters, so an edit may lengthen or shorten the record and push
            // the ones after it either way.
            const std::wstring value(1 + random() % 80, L'v');
            ASSERT_EQ(wallet.change([&] {
                DDCardRec card;
                uint32_t code = wallet.cards.getCardByName(categories[name[0]], name.c_str(), card, true);
                if (!code)
                    code = card.SetCharField(DDCardRec::FIRST_CARD_FIELD + 1, value.c_str());
                return code ? code : wallet.cards.updateCard(id, card, true);
            }),
                      0u)
                << name;
        }
        // Checked after each single step, so a wrong position shows up at the change that caused
        // it and is not hidden by a later one.
        for (const std::wstring& other : live) {
            DDCardRec card;
            ASSERT_EQ(wallet.cards.getCard(ids[other], card), 0u) << other;
            EXPECT_EQ(card.LongLongFieldValue(DDCardRec::CARD_ID), ids[other]) << other;
        }
        for (uint64_t gone : deleted)
            EXPECT_FALSE(exists(gone));
    }
}
