/*
 * Builds small wallets through the wallet file object and checks which cards CardSearch finds in
 * them, and in what order. The search looks at names, notes and field values without regard to
 * case, and a flag leaves shortcuts out. Values are written by card identifier, past the card
 * object, so a test has to purge the object's cached notes or fields before it searches.
 */
#include "ModelTestSupport.h"

#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CardSearch.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/FieldDate.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

class CardSearchTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(open.file.loadCategories()); }

    std::shared_ptr<CategoryObject> addCategory(const QString& name, CategoryObject* parent = nullptr)
    {
        std::shared_ptr<CategoryObject> category;
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one.
        EXPECT_TRUE(open.file.addNewCategoryWithName(name, kNewId, parent, &category));
        return category;
    }
    std::shared_ptr<CardObject> addCard(const QString& name, WalletObject* parent, uint32_t type = 17)
    {
        std::shared_ptr<CardObject> card;
        EXPECT_TRUE(open.file.addNewCardWithName(name, kNewId, CardTemplate(type), parent, &card));
        return card;
    }
    // Gives the card's first field of that type the value, written through the wallet.
    void setFieldOfType(CardObject& card, uint32_t type, const QString& value)
    {
        // The complete list is needed because a new card stores no value yet; the list of stored
        // fields would not contain the one looked for.
        const std::optional<CardFieldList> fields = open.file.getCompleteFieldListForCard(card.objectid());
        ASSERT_TRUE(fields);
        for (const auto& field : *fields) {
            if (field->type() == type) {
                ASSERT_TRUE(open.file.updateCardFieldValue(card.objectid(), field->fieldId(), value));
                // Drops the fields the card object may have cached, so that the search reads the
                // value just written.
                card.purgeFieldList();
                return;
            }
        }
        FAIL() << "the card type has no field of type " << type;
    }
    static QStringList names(const CardObjectList& cards)
    {
        QStringList list;
        for (const auto& card : cards)
            list << card->name();
        return list;
    }

    WalletFolder folder;
    OpenWallet open{folder.file("search.wlt")};
};

// "Secret" lies in Inner, a subcategory of Alpha, and is expected ahead of the cards that lie in
// Alpha itself, which follow in the order they were added.
TEST_F(CardSearchTest, FindsNameNotesAndHiddenValuesInDepthFirstOrderWithoutShortcuts)
{
    const auto alpha = addCategory("Alpha");
    const auto inner = addCategory("Inner", alpha.get());
    const auto beta = addCategory("Beta");
    const auto office = addCard("Bank PASSPORT office", alpha.get());
    const auto notesOnly = addCard("Zed", alpha.get());
    ASSERT_TRUE(open.file.updateCardNotes(notesOnly->objectid(), "renew the Passport in May"));
    notesOnly->purgeNotes();
    const auto hidden = addCard("Secret", inner.get(), 0);
    setFieldOfType(*hidden, 1, "old passport 1234");
    addCard("Nothing here", beta.get());
    // Accents and widths are not folded.
    addCard("p\u00e4ssport", beta.get());
    // U+FF50 is the full-width form of the letter p, which is a different character from the plain
    // one.
    addCard(QString::fromUtf8("\uff50assport"), beta.get());
    std::shared_ptr<CardObject> shortcut;
    // The shortcut matches by its own name, so it is the flag alone that decides whether it is
    // listed.
    ASSERT_TRUE(open.file.addNewShortcutWithName("passport link", office->objectid(), beta.get(), &shortcut));

    const CardObjectList found = CardSearch::findCardsInWallet(open.file, "passport", true);
    EXPECT_EQ(names(found), (QStringList{"Secret", "Bank PASSPORT office", "Zed"}));

    EXPECT_EQ(names(CardSearch::findCardsInWallet(open.file, "passport", false)),
              (QStringList{"Secret", "Bank PASSPORT office", "Zed", "passport link"}));
    // In Beta the shortcut is the one entry containing "pass", and leaving shortcuts out gives an
    // empty list.
    EXPECT_EQ(names(CardSearch::findCardsMatchingString(*beta, "PASS", true)), QStringList{});
    EXPECT_TRUE(CardSearch::findCardsInWallet(open.file, "no such words", true).isEmpty());
}

// The word "door" occurs in both the name and the notes, which would give two entries if the
// places were collected separately.
TEST_F(CardSearchTest, ACardMatchingInSeveralPlacesIsListedOnce)
{
    const auto top = addCategory("Top");
    const auto card = addCard("Door code", top.get());
    ASSERT_TRUE(open.file.updateCardNotes(card->objectid(), "door code 4711"));
    card->purgeNotes();
    EXPECT_EQ(names(CardSearch::findCardsInWallet(open.file, "door", true)), QStringList{"Door code"});
    // The number stands in the notes alone, so the match cannot come from the name.
    EXPECT_TRUE(CardSearch::doesCardMatchString(*card, "4711"));
    EXPECT_FALSE(CardSearch::doesCardMatchString(*card, "4712"));
}

TEST_F(CardSearchTest, ADateIsFoundAsItIsShownNotAsItIsStored)
{
    const auto top = addCategory("Papers");
    const auto passport = addCard("Passport", top.get(), 5);
    const QDateTime date(QDate(1980, 2, 29), QTime(13, 0), Qt::UTC);
    const QString stored = FieldDate::format(FieldDate::fromDateTime(date));
    setFieldOfType(*passport, CardField::kDateType, stored);
    // Formatted with the default locale of the machine, so the test does not depend on one date
    // format.
    const QString shown = QLocale().toString(date.date(), QLocale::ShortFormat);
    // If the stored text contained the shown one, the match below could come from either and would
    // prove nothing.
    ASSERT_FALSE(stored.contains(shown));

    EXPECT_TRUE(CardSearch::doesCardMatchString(*passport, shown));
    EXPECT_FALSE(CardSearch::doesCardMatchString(*passport, stored));
}

} // namespace
