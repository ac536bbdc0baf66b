/*
 * Writes two cards and a category straight through the engine, then reads them back through the
 * wallet file object of the model. The cards are made so that some values are their own and others
 * are absent or out of range, which forces the readers to fall back on the card type's definition
 * or on a default. SetUp commits and closes the engine's wallet before a test opens the same file.
 */
#include "ModelTestSupport.h"

#include "walletdb/Category.h"
#include "walletdb/DDCardRec.h"
#include "walletmodel/CardField.h"

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

// Cards laid out through the engine with the fields the readers interpret.
class CardReadersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EngineWallet engine(path);
        category = engine.addCategory(L"Things");
        plain = engine.addCard(L"Plain", category, 23, [](DDCardRec& card) {
            // Without a flags word of its own the card makes the reader turn to the type's
            // definition.
            EXPECT_EQ(card.DeleteField(DDCardRec::DISPLAY_FLAGS), 0u);
            card.setReadable(true);
            EXPECT_EQ(card.SetFieldLabel(0x801A, L"Own label"), 0u);
            // Stored with \r\n so that the tests can tell the reader that returns the text
            // unchanged from those that convert line ends.
            EXPECT_EQ(card.SetCharField(0x801A, L"line 1\r\nline 2"), 0u);
            EXPECT_EQ(card.SetFieldType(0x801A, 4), 0u);
        });
        styled = engine.addCard(L"Styled", category, 0, [](DDCardRec& card) {
            // 0x0042 is 0x0040 + 0x0002. Border and round corners are missing from it, so a reader
            // that mixed in the type's defaults would be noticed.
            EXPECT_EQ(card.PutShortField(DDCardRec::DISPLAY_FLAGS, 0x0042), 0u);
            // This field and 0x0011 store a switch turned off: 1 reads back as false, and the
            // plain card, which sets neither, reads back as true.
            EXPECT_EQ(card.PutShortField(DDCardRec::FILLGATE_OFF, 1), 0u);
            EXPECT_EQ(card.PutShortField(0x0011, 1), 0u);
            // 0xFFFF reads back as icon number -1, which means that the icon is given by the name
            // stored next.
            EXPECT_EQ(card.PutShortField(DDCardRec::ICON, 0xFFFF), 0u);
            EXPECT_EQ(card.SetCharField(DDCardRec::CUSTOM_ICON_NAME, L"unicode:\u2605"), 0u);
        });
        // A category whose stored icon number is out of range.
        DBWallet::Category* stored = nullptr;
        ASSERT_EQ(engine.wallet.getCategory(category, stored), 0u);
        DBWallet::Category changed;
        // The change is made on a copy and handed back through updateCategory, leaving the
        // engine's own object alone until then.
        changed = *stored;
        changed.setIconNumber(64);
        ASSERT_EQ(engine.wallet.updateCategory(category, changed), 0u);
        ASSERT_EQ(engine.wallet.commit(), 0u);
    }

    // Must stay ahead of path, whose initialiser calls it; members are initialised in the order of
    // their declaration.
    WalletFolder folder;
    QString path = folder.file("readers.wlt");
    uint64_t category = 0, plain = 0, styled = 0;
};

TEST_F(CardReadersTest, DisplaySwitchesIconsAndColours)
{
    OpenWallet open(path);
    // No display flags of its own: border and round corners from the type's definition.
    const auto defaults = open.file.getScalarPropertiesForCard(plain);
    ASSERT_TRUE(defaults);
    // 0x000C is 0x0004 for round corners plus 0x0008 for the border.
    EXPECT_EQ(defaults->flags(), 0x000C);
    EXPECT_TRUE(defaults->hasFillgateEnabled());
    EXPECT_TRUE(defaults->hasEffectShowing());

    const auto styledProperties = open.file.getScalarPropertiesForCard(styled);
    EXPECT_EQ(styledProperties->flags(), 0x0042);
    EXPECT_FALSE(styledProperties->hasFillgateEnabled());
    EXPECT_FALSE(styledProperties->hasEffectShowing());

    const auto named = open.file.getIconForCard(styled);
    EXPECT_EQ(named->iconNumber(), -1);
    EXPECT_EQ(named->iconName(), "unicode:\u2605");
    // The type's icon is reported even while the card's own name is in force. It is the 3 that
    // shows once the name has been removed.
    EXPECT_EQ(named->defaultNumber(), 3);
    const auto typeIcon = open.file.getIconForCard(plain);
    EXPECT_EQ(typeIcon->iconNumber(), 31) << "no icon of its own: the type's";
    EXPECT_TRUE(typeIcon->iconName().isNull());

    // Number -1 without a name removes the card's icon; the type's shows again.
    ASSERT_TRUE(open.file.updateCardIcon(styled, WalletIcon()));
    EXPECT_EQ(open.file.getIconForCard(styled)->iconNumber(), 3);
    ASSERT_TRUE(open.file.updateCardIcon(plain, WalletIcon(-1, "custom.png", 31)));
    EXPECT_EQ(open.file.getIconForCard(plain)->iconNumber(), -1);
    ASSERT_TRUE(open.file.updateCardIcon(plain, WalletIcon(12)));
    EXPECT_EQ(open.file.getIconForCard(plain)->iconNumber(), 12);
    EXPECT_TRUE(open.file.getIconForCard(plain)->iconName().isNull()) << "a number drops the name";

    // Absent values have different defaults: -1 for the card colour, 0 for the text colour, and
    // for a plain number whatever the caller passes, here 77.
    EXPECT_EQ(open.file.getCardColorScalarForCard(plain), -1) << "no colour";
    EXPECT_EQ(open.file.getTextColorScalarForCard(plain), 0);
    EXPECT_EQ(open.file.getLongValueForCard(plain, 0x4011, 77), 77);

    const auto categoryIcon = open.file.getIconForCategory(category);
    // The stored 64 is not passed on: the reader gives -1 and offers the default icon 1, without
    // reporting an error.
    EXPECT_EQ(categoryIcon->iconNumber(), -1);
    EXPECT_EQ(categoryIcon->defaultNumber(), 1);
    EXPECT_TRUE(open.errors.reports.empty());
}

TEST_F(CardReadersTest, FieldsWithOwnLabelsTypesAndLineEnds)
{
    OpenWallet open(path);
    // Lists the fields the card really stores, here a single one, while the complete list further
    // down has an entry for all 16 fields of the type.
    const auto present = open.file.getFieldListForCard(plain);
    ASSERT_TRUE(present);
    ASSERT_EQ(present->size(), 1);
    const auto& own = present->first();
    EXPECT_EQ(own->label(), "Own label");
    EXPECT_EQ(own->name(), "Own label");
    EXPECT_EQ(own->type(), 4u);
    EXPECT_EQ(own->rawDBValue(), "line 1\r\nline 2") << "as stored";

    const auto complete = open.file.getCompleteFieldListForCard(plain);
    ASSERT_EQ(complete->size(), 16);
    EXPECT_EQ(complete->at(0)->name(), "Site Name");
    EXPECT_TRUE(complete->at(0)->showOnCard());
    // A null value marks a field that the type defines but the card does not store; its name then
    // comes from the type.
    EXPECT_TRUE(complete->at(0)->rawDBValue().isNull());
    EXPECT_EQ(complete->at(4)->fieldId(), 0x801Au);
    EXPECT_EQ(complete->at(4)->rawDBValue(), "line 1\nline 2");
    EXPECT_EQ(complete->at(4)->label(), "Own label");
    EXPECT_FALSE(complete->last()->showOnCard());

    const auto single = open.file.getFieldObjectForCard(plain, 0x8017);
    ASSERT_TRUE(single);
    EXPECT_EQ(single->name(), "User Name");
    EXPECT_EQ(single->type(), 8u);
    EXPECT_TRUE(single->showOnCard());
    EXPECT_TRUE(single->rawDBValue().isNull());
    EXPECT_EQ(open.file.getFieldObjectForCard(plain, 0x801A)->rawDBValue(), "line 1\nline 2") << "line ends converted";
    EXPECT_FALSE(open.file.getFieldObjectForCard(0x1234, 0x8017)) << "no such card";
    // The one report belongs to the unknown card. Asking for field 0x8017, which the card merely
    // does not store, was no error.
    EXPECT_EQ(open.errors.reports.size(), 1u);
}

} // namespace
