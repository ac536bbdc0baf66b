/*
 * Runs ValidateCard on cards built in memory and compares both the returned code and the field id
 * it reports. The setup first stores one category and one source card in the wallet, so that
 * parents and shortcut sources can be looked up during validation. A table of small builders
 * covers the separate verdicts and also which one wins when a card has several faults. The
 * remaining tests cover the mode that repairs a card and the handling of encrypted cards.
 */
#include "CardWalletFixture.h"

#include <functional>
#include <string>
#include <vector>

using namespace DBWallet;
using cardtest::CardWalletTest;

namespace {

class CardValidationTest : public CardWalletTest {
protected:
    void SetUp() override
    {
        // The base setup must come first because the next lines already use the wallet, and the
        // category must exist before the source card is filed in it.
        CardWalletTest::SetUp();
        category = wallet.addCategory(L"Everything");
        source = addCard(L"Source", category);
    }
    // A stored shortcut to the card; answers the shortcut's id.
    uint64_t shortcutOf(uint64_t id)
    {
        DDCardRec shortcut;
        EXPECT_EQ(shortcut.CreateShortcut(L"Shortcut", category, id), 0u);
        EXPECT_EQ(wallet.change([&] { return wallet.cards.addCard(shortcut, true); }), 0u);
        // The id is read after the wallet has stored the shortcut, so a caller can use it as the
        // source of another one.
        return shortcut.LongLongFieldValue(DDCardRec::CARD_ID);
    }

    uint64_t category = 0;
    uint64_t source = 0;
};

} // namespace

TEST_F(CardValidationTest, BrokenCardsGiveTheirCodesInOrder)
{
    // One card and its expected verdict. Code 0 means the card passes; field is the id
    // ValidateCard must report, or 0 when it names none.
    struct Case {
        const char* what;
        std::function<void(DDCardRec&)> build;
        uint32_t code;
        uint16_t field;
    };
    // An id under which the wallet holds no category.
    const uint64_t unknownCategory = 0x0BAD;
    const std::vector<Case> cases = {
        {"a sound card", [&](DDCardRec& c) { makeCard(c, L"Fine", category); }, 0, 0},
        {"no card type", [&](DDCardRec& c) { makeCard(c, L"Typeless", category, -1); }, DCR_NO_CARD_TYPE, 0},
        {"no type comes before no name and no parent",
         [&](DDCardRec& c) {
             // Three faults at once: no type, no name, no parent. Only the code for the type may
             // come back, which pins that check as the first of the three.
             makeCard(c, L"x", category, -1);
             EXPECT_EQ(c.DeleteField(DDCardRec::NAME), 0u);
             EXPECT_EQ(c.DeleteField(DDCardRec::PARENT_ID), 0u);
         },
         DCR_NO_CARD_TYPE, 0},
        {"a shortcut of another type",
         [&](DDCardRec& c) {
             // The type is changed after CreateShortcut, so the record still refers to its source
             // but no longer has the type of a shortcut.
             EXPECT_EQ(c.CreateShortcut(L"Link", category, source), 0u);
             EXPECT_EQ(c.SetCardType(5), 0u);
         },
         DCR_INVALID_SHORTCUT_CARD_TYPE, 0},
        {"a shortcut with a card field",
         [&](DDCardRec& c) {
             // The code is the same as in the case before; only the reported field, 0x8017 instead
             // of 0, tells a stray field from a wrong type.
             EXPECT_EQ(c.CreateShortcut(L"Link", category, source), 0u);
             EXPECT_EQ(c.SetCharField(0x8017, L"no place for me"), 0u);
         },
         DCR_INVALID_SHORTCUT_CARD_TYPE, 0x8017},
        {"a shortcut to nothing", [&](DDCardRec& c) { EXPECT_EQ(c.CreateShortcut(L"Link", category, 0x5EED), 0u); },
         DCR_INVALID_SHORTCUT_SOURCE, 0},
        {"a shortcut to a shortcut",
         [&](DDCardRec& c) { EXPECT_EQ(c.CreateShortcut(L"Link", category, shortcutOf(source)), 0u); },
         DCR_INVALID_SHORTCUT_SOURCE, 0},
        {"no parent comes before no name",
         [&](DDCardRec& c) {
             // The parent check must win over the name check here. The case with only the name
             // deleted shows that the name has a code of its own.
             makeCard(c, L"x", category);
             EXPECT_EQ(c.DeleteField(DDCardRec::PARENT_ID), 0u);
             EXPECT_EQ(c.DeleteField(DDCardRec::NAME), 0u);
         },
         DCR_INVALID_CATEGORY, 0},
        {"a parent that is no category", [&](DDCardRec& c) { makeCard(c, L"Lost", unknownCategory); },
         DBW_CATEGORY_NOT_PRESENT, 0},
        {"no name",
         [&](DDCardRec& c) {
             makeCard(c, L"x", category);
             EXPECT_EQ(c.DeleteField(DDCardRec::NAME), 0u);
         },
         DCR_MISSING_NAME, 0},
        {"a font size on a general card",
         [&](DDCardRec& c) {
             // Together with the next case this shows that the card type decides: the same size 12
             // is refused here and accepted on type 2.
             makeCard(c, L"Sized", category);
             EXPECT_EQ(c.PutShortField(DDCardRec::FONT_SIZE, 12), 0u);
         },
         DCR_FONTSIZE_INVALID_FOR_CARD_TYPE, DDCardRec::FONT_SIZE},
        {"a font size on a free-form card",
         [&](DDCardRec& c) {
             makeCard(c, L"Sized", category, 2, 1);
             EXPECT_EQ(c.PutShortField(DDCardRec::FONT_SIZE, 12), 0u);
         },
         0, 0},
        {"a field the type does not know",
         [&](DDCardRec& c) {
             makeCard(c, L"Free", category, 2, 1);
             EXPECT_EQ(c.SetCharField(0x8017, L"stray"), 0u);
         },
         DCR_INVALID_FIELD_FOR_CARD, 0x8017},
        {"a label of a field the type does not know",
         [&](DDCardRec& c) {
             // A label is kept in a text field of its own, at 0x8096 plus the number of the
             // labelled field. For 0x8030 that is 0x8096 + 0x30 = 0x80C6, and this id is reported,
             // not 0x8030.
             makeCard(c, L"Free", category, 2, 1);
             EXPECT_EQ(c.SetFieldLabel(0x8030, L"Stray label"), 0u);
         },
         DCR_INVALID_FIELD_FOR_CARD, 0x8096 + 0x30},
        {"an empty unknown field is no fault",
         [&](DDCardRec& c) {
             // The same id as the stray text above, but without content, so it passes.
             makeCard(c, L"Free", category, 2, 1);
             EXPECT_EQ(c.SetCharField(0x8017, L""), 0u);
         },
         0, 0},
        {"the type-27 flag and the notes are always allowed",
         [&](DDCardRec& c) {
             makeCard(c, L"Lens", category, 27, 2);
             EXPECT_EQ(c.SetCharField(DDCardRec::NOTES, L"notes"), 0u);
         },
         0, 0},
        {"a bad date is the user's own business",
         [&](DDCardRec& c) {
             // The text cannot be read as a date, yet the card still passes: validation judges
             // which fields a card has, not whether a date makes sense.
             makeCard(c, L"Visa", category, 0, 0);
             EXPECT_EQ(c.SetCharField(0x8019, L"next year"), 0u);
         },
         0, 0},
        {"a linked attachment",
         [&](DDCardRec& c) {
             // Although a single field causes this verdict, the reported field id stays 0.
             makeCard(c, L"Linked", category);
             EXPECT_EQ(c.SetCharField(DDCardRec::ATTACHMENT_PATH, L"/somewhere/file.pdf"), 0u);
         },
         DCR_LINKED_ATTACHMENT_NOT_SUPPORTED, 0},
    };
    for (const Case& c : cases) {
        // A fresh record for each case keeps fields from leaking into the next one.
        DDCardRec card;
        c.build(card);
        // The start value is neither 0 nor an expected id, so the check below also proves that
        // ValidateCard writes the field when the card passes.
        uint16_t field = 0xFFFF;
        EXPECT_EQ(card.ValidateCard(wallet, true, false, field), c.code) << c.what;
        EXPECT_EQ(field, c.field) << c.what;
    }
}

TEST_F(CardValidationTest, FixingDeletesTheBadFields)
{
    // The card gets fields that suit one type but not another, then switches between types 2 and
    // 17. Type 17 refuses the font size, while type 2 allows it but refuses other fields.
    DDCardRec card;
    makeCard(card, L"Free", category, 2, 1);
    ASSERT_EQ(card.SetCharField(0x8017, L"stray"), 0u);
    ASSERT_EQ(card.SetFieldType(0x8018, FieldTypeHidden), 0u);
    ASSERT_EQ(card.PutShortField(DDCardRec::FONT_SIZE, 12), 0u);
    ASSERT_EQ(card.SetCardType(17), 0u);
    uint16_t field = 0;
    ASSERT_EQ(card.ValidateCard(wallet, true, false, field), DCR_FONTSIZE_INVALID_FOR_CARD_TYPE);
    ASSERT_EQ(card.SetCardType(2), 0u);
    EXPECT_EQ(card.ValidateCard(wallet, true, false, field), DCR_INVALID_FIELD_FOR_CARD);
    ASSERT_EQ(card.PutShortField(DDCardRec::FONT_SIZE, 12), 0u);
    ASSERT_EQ(card.SetCardType(17), 0u);
    // Now two fields are wrong for type 17, the font size and 0x8040, so one repairing call has to
    // remove both.
    ASSERT_EQ(card.SetCharField(0x8040, L"beyond General Purpose"), 0u);

    // With the third argument true the bad fields are deleted and the result is 0, not the code of
    // the fault that was found.
    EXPECT_EQ(card.ValidateCard(wallet, true, true, field), 0u);
    EXPECT_EQ(card.FindField(DDCardRec::FONT_SIZE), 0u);
    EXPECT_EQ(card.FindField(0x8040), 0u);
    EXPECT_NE(card.FindField(0x8017), 0u) << "General Purpose knows this one";
    // A second pass without repair confirms that no fault is left behind.
    EXPECT_EQ(card.ValidateCard(wallet, true, false, field), 0u);
}

TEST_F(CardValidationTest, AnEncryptedCardIsDecryptedFirst)
{
    DDCardRec card;
    makeCard(card, L"Free", category, 2, 1);
    ASSERT_EQ(card.SetCharField(0x8017, L"stray"), 0u);
    ASSERT_EQ(card.EncryptCard(wallet.cryptor), 0u);
    uint16_t field = 0;
    // The result names the stray field although the card was encrypted, and the card stays
    // decrypted afterwards.
    EXPECT_EQ(card.ValidateCard(wallet, false, false, field), DCR_INVALID_FIELD_FOR_CARD);
    EXPECT_EQ(field, 0x8017);
    EXPECT_FALSE(card.IsEncrypted());

    DDCardRec locked;
    makeCard(locked, L"Locked", category);
    ASSERT_EQ(locked.EncryptCard(wallet.cryptor), 0u);
    // The key may go only after the card has been encrypted with it. Without it validation cannot
    // decrypt the card and returns the encryption error instead of a verdict on the fields.
    wallet.cryptor.clearKey();
    EXPECT_EQ(locked.ValidateCard(wallet, false, false, field), DBW_ENCRYPTION_NOT_INITIALIZED);
}
