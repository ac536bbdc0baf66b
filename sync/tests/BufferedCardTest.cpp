/*
 * Checks how a card held in memory is compared, listed, edited and reverted during sync, without
 * opening a wallet. Each test builds its cards through makeCard, which fills a DDCardRec, applies
 * an edit, computes the protected hash and wraps the record. Equality is tried in both directions,
 * since a field may be absent on either side. Refusals are checked by their text: messageOf runs
 * the call and hands back the message of the SyncException it threw.
 */
#include "sync/contents/BufferedCard.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/log/SyncTexts.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Sync;
using DBWallet::DDCardRec;

namespace {

constexpr uint16_t kNotes = DDCardRec::NOTES;
constexpr uint16_t kFirstField = DDCardRec::FIRST_CARD_FIELD;

// A plain card "Visa" of type 1 in category 5, with the edit applied and its hash brought up to
// date.
BufferedCard makeCard(int64_t id, const std::function<void(DDCardRec&)>& edit = {})
{
    DDCardRec record;
    EXPECT_EQ(record.CreateCard(L"Visa", 5, 1, static_cast<uint64_t>(id)), 0u);
    record.setReadable(true);
    EXPECT_EQ(record.SetCharField(kNotes, L"notes"), 0u);
    if (edit)
        edit(record);
    // This has to come after the edit: cardsEqual sees protected fields only through this hash, so
    // one taken earlier would not cover what the edit put there.
    EXPECT_EQ(record.UpdateProtectedHash(), 0u);
    return BufferedCard(nullptr, record, nullptr, false);
}

std::wstring messageOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const SyncException& exception) {
        return exception.getMessage();
    }
    // Without a throw the caller compares this text with the expected message, so the test fails
    // and shows why. An exception of another type is not caught here.
    return L"(nothing thrown)";
}

} // namespace

TEST(BufferedCard, CardsEqualOnlyWhenWhatSyncComparesIsEqual)
{
    // a and b are the edits for the two cards of a pair; an empty one leaves the card as makeCard
    // builds it.
    struct Case {
        const char* what;
        std::function<void(DDCardRec&)> a, b;
        bool equal;
    };
    // The inner lambda captures by value because it runs later, inside makeCard, when the
    // parameters of flag are gone.
    auto flag = [](uint16_t id, uint16_t value) {
        return [=](DDCardRec& r) { ASSERT_EQ(r.PutShortField(id, value), 0u); };
    };
    auto noFlags = [](DDCardRec& r) { ASSERT_EQ(r.DeleteField(0x000B), 0u); };
    // For 0x0010 and 0x000B a stored 0 counts the same as no field at all, while any other value
    // tried against a missing field makes the cards differ. The order in which fields were set
    // does not count.
    const Case cases[] = {
        {"same content", {}, {}, true},
        {"0x0010 = 0 against none", flag(0x0010, 0), {}, true},
        {"none against 0x0010 = 0", {}, flag(0x0010, 0), true},
        {"0x0010 = 1 against none", flag(0x0010, 1), {}, false},
        // New cards carry display flags 0x80: the other side lacks the field here.
        {"0x000B = 0 against none", flag(0x000B, 0), noFlags, true},
        {"0x000B = 2 against none", flag(0x000B, 2), noFlags, false},
        {"a header field differs", flag(0x0008, 3), flag(0x0008, 4), false},
        {"a protected field differs", [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"1234"), 0u); },
         [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"9999"), 0u); }, false},
        {"fields set in another order",
         [](DDCardRec& r) {
             EXPECT_EQ(r.PutShortField(0x0008, 3), 0u);
             EXPECT_EQ(r.SetCharField(kFirstField, L"x"), 0u);
         },
         [](DDCardRec& r) {
             EXPECT_EQ(r.SetCharField(kFirstField, L"x"), 0u);
             EXPECT_EQ(r.PutShortField(0x0008, 3), 0u);
         },
         true},
        {"the name differs", {}, [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(DDCardRec::NAME, L"Amex"), 0u); }, false},
        // A text that begins the other, or differs only in letter case, is another value.
        {"a name that begins the other",
         {},
         [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(DDCardRec::NAME, L"Visa 2"), 0u); },
         false},
        {"the name in other letter case",
         {},
         [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(DDCardRec::NAME, L"VISA"), 0u); },
         false},
        {"a protected text that begins the other",
         [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"1234"), 0u); },
         [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"12345"), 0u); }, false},
        {"a header binary that begins the other",
         [](DDCardRec& r) {
             // The first word of a block equals its length in words, itself included: {2, 7} is
             // two words and {3, 7, 8} is three. The content 7 begins 7, 8, yet the blocks must
             // not be taken as equal.
             const uint16_t block[] = {2, 7};
             EXPECT_EQ(r.SetBinaryField(0xC010, block), 0u);
         },
         [](DDCardRec& r) {
             const uint16_t block[] = {3, 7, 8};
             EXPECT_EQ(r.SetBinaryField(0xC010, block), 0u);
         },
         false},
    };
    for (const Case& c : cases) {
        // Different card ids are never compared.
        const BufferedCard a = makeCard(100, c.a);
        const BufferedCard b = makeCard(200, c.b);
        EXPECT_EQ(BufferedCard::cardsEqual(a, b), c.equal) << c.what;
        // The swapped call catches a comparison that walks the fields of its first card only and
        // misses one that just the second has.
        EXPECT_EQ(BufferedCard::cardsEqual(b, a), c.equal) << c.what << " (swapped)";
    }
}

TEST(BufferedCard, TheProtectedPartIsComparedThroughItsHashOnly)
{
    // The two texts give different hashes, which is enough to make the cards differ. Further down
    // b is given the hash of a while its text stays "secret two", and the pair becomes equal.
    BufferedCard a = makeCard(1, [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"secret one"), 0u); });
    BufferedCard b = makeCard(2, [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"secret two"), 0u); });
    EXPECT_FALSE(BufferedCard::cardsEqual(a, b));
    // Encrypted on both sides with equal hashes: equal, whatever the protected words hold.
    ASSERT_EQ(b.SetBinaryField(DDCardRec::PROTECTED_HASH, a.GetBinaryFieldPtr(DDCardRec::PROTECTED_HASH)), 0u);
    a.markEncrypted();
    b.markEncrypted();
    EXPECT_TRUE(a.isEncrypted());
    EXPECT_TRUE(BufferedCard::cardsEqual(a, b));

    // A hash on one side only differs whatever the fields.
    BufferedCard c = makeCard(3);
    BufferedCard d = makeCard(4);
    ASSERT_TRUE(BufferedCard::cardsEqual(c, d));
    // c and d were equal just before, so the missing hash alone must account for the difference,
    // whichever card lacks it.
    d.deleteField(DDCardRec::PROTECTED_HASH);
    EXPECT_FALSE(BufferedCard::cardsEqual(c, d));
    EXPECT_FALSE(BufferedCard::cardsEqual(d, c));
}

TEST(BufferedCard, SyncedFieldsLeaveOutTheMarkersAndStopAtTheProtectedPart)
{
    const BufferedCard card = makeCard(7, [](DDCardRec& r) {
        EXPECT_EQ(r.PutShortField(0x0008, 3), 0u);
        EXPECT_EQ(r.SetCharField(kFirstField, L"x"), 0u);
    });
    const std::vector<uint16_t> header = card.listSyncedFields(false);
    // The mask drops the top four bits and the lowest two before the comparison. 0x0008 gives
    // 0x008 and belongs to the header, while 0x1014 gives 0x014 and lies beyond it.
    for (uint16_t id : header)
        EXPECT_LT(id & 0x0FFC, 0x14) << std::hex << id;
    // The range check above is not enough for these: 0xC008 masks to 0x008 and would pass it, so
    // each id is looked for by itself.
    for (uint16_t never : {uint16_t(0x1014), uint16_t(0xC008), uint16_t(0xC015), uint16_t(0xCFFF)})
        EXPECT_EQ(std::count(header.begin(), header.end(), never), 0) << std::hex << never;
    // The card id is listed although cardsEqual takes no notice of it.
    EXPECT_NE(std::count(header.begin(), header.end(), DDCardRec::CARD_ID), 0);

    const std::vector<uint16_t> all = card.listSyncedFields(true);
    EXPECT_NE(std::count(all.begin(), all.end(), kFirstField), 0);
    EXPECT_NE(std::count(all.begin(), all.end(), kNotes), 0);
    for (uint16_t never : {uint16_t(0x1014), uint16_t(0xC008), uint16_t(0xC015), uint16_t(0xCFFF)})
        EXPECT_EQ(std::count(all.begin(), all.end(), never), 0) << std::hex << never;

    // Once a card is marked encrypted, asking for its protected fields throws instead of returning
    // a shorter list. The header can still be listed.
    BufferedCard encrypted = makeCard(8);
    encrypted.markEncrypted();
    EXPECT_EQ(messageOf([&] { encrypted.listSyncedFields(true); }),
              resourceText(IDS_SYNCEXCEPTION_CANTLISTPROTECTEDFIELDSINENCRYPTEDCARD));
    EXPECT_NO_THROW(encrypted.listSyncedFields(false));
}

TEST(BufferedCard, EditsCopyFieldsAndTheProtectedPart)
{
    const BufferedCard source = makeCard(1, [](DDCardRec& r) {
        EXPECT_EQ(r.PutShortField(0x0008, 9), 0u);
        EXPECT_EQ(r.SetCharField(kFirstField, L"from the source"), 0u);
        // All eight bytes differ, so a word lost or misplaced in copying would show in
        // fieldsEqual.
        EXPECT_EQ(r.SetLongLongField(0xA00B, 0x1122334455667788ull), 0u);
    });
    BufferedCard target = makeCard(2);
    for (uint16_t id : {uint16_t(0x0008), kFirstField, uint16_t(0xA00B)})
        target.setFieldFrom(source.findField(id));
    for (uint16_t id : {uint16_t(0x0008), kFirstField, uint16_t(0xA00B)})
        EXPECT_TRUE(BufferedCard::fieldsEqual(source.findField(id), target.findField(id))) << std::hex << id;

    BufferedCard copy = makeCard(3, [](DDCardRec& r) { EXPECT_EQ(r.SetCharField(kFirstField, L"other"), 0u); });
    // The protected fields and their hash come over together, which keeps the hash in step with
    // the text it covers. The header stays: the id is still 3, not the 1 of the source.
    copy.copyProtectedPart(source);
    EXPECT_TRUE(BufferedCard::fieldsEqual(copy.findField(kFirstField), source.findField(kFirstField)));
    EXPECT_TRUE(BufferedCard::fieldsEqual(copy.findField(DDCardRec::PROTECTED_HASH),
                                          source.findField(DDCardRec::PROTECTED_HASH)));
    EXPECT_EQ(copy.getCardId(), 3);

    // A field of a type sync does not copy is refused with the formatted text.
    const uint16_t delimiter[] = {DDCardRec::DELIMITER, 0};
    // The expected text is formatted with 1, which is what the top four bits of 0x1014 give, and
    // then with the whole id.
    EXPECT_EQ(messageOf([&] { target.setFieldFrom(delimiter); }),
              formatText(resourceText(IDS_SYNCEXCEPTION_UNKNOWNFIELDTYPE).c_str(), 1u, 0x1014u));

    // A copy that lost its hash cannot give it.
    BufferedCard hashless = makeCard(4);
    hashless.deleteField(DDCardRec::PROTECTED_HASH);
    EXPECT_EQ(messageOf([&] { copy.copyProtectedPart(hashless); }),
              resourceText(IDS_SYNCEXCEPTION_FROMCARDHASNOPROTECTEDHASH));
}

TEST(BufferedCard, QueriesAndRevertingToTheLoadedRecord)
{
    BufferedCard card = makeCard(77);
    EXPECT_EQ(card.getName(), L"Visa");
    EXPECT_EQ(card.getCategoryId(), 5);
    const CardInfo info = card.makeCardInfo();
    EXPECT_EQ(info, (CardInfo{5, 0, L"Visa"}));

    // Both edits touch the working record only, so revertToLoaded brings back id 77 and category 5
    // together.
    card.setCategoryId(9);
    card.assignNewId();
    EXPECT_NE(card.getCardId(), 77);
    card.revertToLoaded();
    EXPECT_EQ(card.getCardId(), 77);
    EXPECT_EQ(card.getCategoryId(), 5);

    // With no name field getName returns the placeholder text from the resources, not an empty
    // string.
    card.deleteField(DDCardRec::NAME);
    EXPECT_EQ(card.getName(), resourceText(IDS_NONAME));

    // A copy hands over the working record as both its records.
    BufferedCard copy;
    // The loaded record of card still says "Visa" at this point. Had it been handed over as well,
    // the revert on copy would bring that name back.
    copy.assignFrom(card);
    copy.revertToLoaded();
    EXPECT_EQ(copy.getName(), resourceText(IDS_NONAME));
}
