/*
 * Edits a wallet through its model objects and checks that the tree in memory and the file agree.
 * A change on a category, card or field object is written to the file at once; if the write fails,
 * the error recorder is told and the object returns to what the file holds. For the comparison the
 * tests close the shared facade, read the path with the engine or a second facade and open it
 * again, while the model objects they hold stay in use. The last test fills a wallet until nothing
 * more fits.
 */
#include "ModelTestSupport.h"

#include "base/QtStrings.h"
#include "walletdb/Category.h"
#include "walletdb/DBTemplateWallet.h"
#include "walletdb/DDCardRec.h"
#include "walletdb/TemplatesCategory.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

namespace {

using DBWallet::DDCardRec;

constexpr uint16_t kCardNumber = 0x8018; // credit card
constexpr uint16_t kPin = 0x801C;

class WalletEditingTest : public ::testing::Test {
protected:
    // The model tree must be what a fresh facade reads from the file.
    void expectFileMatchesModel()
    {
        // The tree is described before the close, so it is the state the edits left and not
        // something read back.
        const QStringList model = describeTree(open.file.categories());
        open.file.close();
        EXPECT_EQ(describeFile(path), model);
        WalletError error(0);
        ASSERT_TRUE(open.file.open(path, QString(), &error)) << error.localizedDescription().toStdString();
    }

    // A card record as the file holds it, read through the engine with the facade closed.
    void readStored(uint64_t cardId, DDCardRec& card)
    {
        open.file.close();
        {
            // The inner block destroys the engine before the facade opens the same file again.
            EngineWallet engine(path);
            engine.readCard(cardId, card);
        }
        ASSERT_TRUE(open.file.open(path, QString()));
    }

    // A null parent puts the category at the top level. The check is an EXPECT because the
    // function returns a value, so a failed add does not stop the test here.
    std::shared_ptr<CategoryObject> addCategory(const QString& name, CategoryObject* parent = nullptr)
    {
        std::shared_ptr<CategoryObject> category;
        WalletError error(0);
        EXPECT_TRUE(open.file.addNewCategoryWithName(name, kNewId, parent, &category, &error))
            << error.localizedDescription().toStdString();
        return category;
    }

    // The template decides the card's type: CardTemplate(21u) names a type directly, while a
    // string names a user template to look up.
    std::shared_ptr<CardObject> addCard(const QString& name, const CardTemplate& cardTemplate, WalletObject* parent)
    {
        std::shared_ptr<CardObject> card;
        WalletError error(0);
        EXPECT_TRUE(open.file.addNewCardWithName(name, kNewId, cardTemplate, parent, &card, &error))
            << error.localizedDescription().toStdString();
        return card;
    }

    WalletFolder folder;
    // Each member is built from the one before it, the path from the folder and the open wallet
    // from the path, so the order of declaration must stay.
    QString path = folder.file("editing.wlt");
    OpenWallet open{path};
};

TEST_F(WalletEditingTest, AddEditAndDeleteKeepModelAndFileInStep)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto money = addCategory("Money");
    const auto cards = addCategory("Cards", money.get());
    ASSERT_TRUE(money && cards);
    EXPECT_EQ(cards->parent(), money.get());
    expectFileMatchesModel();

    const auto visa = addCard("Visa", CardTemplate(0u), cards.get());
    ASSERT_TRUE(visa);
    EXPECT_EQ(visa->cardType(), 0u);
    expectFileMatchesModel();

    // Fields, icon, colours and display switches, each written at once.
    visa->fieldById(kCardNumber)->setObjectValue(QString("4111 1111 1111 1111"));
    // This field gets a label but no value, which is why the field list read further down holds
    // the card number alone.
    visa->fieldById(kPin)->setLabel("Secret");
    visa->setIcon(WalletIcon(5));
    visa->setCardColorScalar(0x123456);
    visa->setTextColorScalar(0xFFFFFF);
    visa->setHasBorder(false);
    visa->setUsesFlexView(true);
    visa->setHasEffectShowing(false);
    visa->setPicturePosition(3);
    EXPECT_TRUE(open.errors.reports.empty());

    DDCardRec stored;
    readStored(visa->objectid(), stored);
    wchar_t text[64] = {};
    ASSERT_TRUE(stored.GetCharField(kCardNumber, text, 64));
    EXPECT_EQ(std::wstring(text), L"4111 1111 1111 1111");
    ASSERT_TRUE(stored.GetFieldLabel(kPin, text, 64));
    EXPECT_EQ(std::wstring(text), L"Secret");
    EXPECT_EQ(stored.ShortFieldValue(DDCardRec::ICON), 5);
    EXPECT_EQ(stored.LongFieldValue(DDCardRec::BACKGROUND_COLOUR), 0x123456u);
    EXPECT_EQ(stored.LongFieldValue(DDCardRec::TEXT_COLOUR), 0xFFFFFFu);
    // The two switches are stored in opposite senses: turning the border off leaves bit 0x0008
    // clear, while turning the effect off stores a 1.
    EXPECT_EQ(stored.ShortFieldValue(DDCardRec::DISPLAY_FLAGS) & 0x0008, 0);
    EXPECT_EQ(stored.ShortFieldValue(DDCardRec::FLEXIBLE_VIEW), 1);
    EXPECT_EQ(stored.ShortFieldValue(0x0011), 1) << "effect off";
    EXPECT_EQ(stored.ShortFieldValue(DDCardRec::PICTURE_POSITION), 3);

    // A fresh facade reads the same values back.
    {
        // Closed first, so that the second facade has only the file to go by.
        open.file.close();
        OpenWallet again(path);
        ASSERT_TRUE(again.file.loadCategories());
        const auto icon = again.file.getIconForCard(visa->objectid());
        ASSERT_TRUE(icon);
        EXPECT_EQ(icon->iconNumber(), 5);
        // Choosing icon 5 does not change the card's default, which stays 3.
        EXPECT_EQ(icon->defaultNumber(), 3);
        const auto properties = again.file.getScalarPropertiesForCard(visa->objectid());
        ASSERT_TRUE(properties);
        EXPECT_FALSE(properties->hasBorder());
        EXPECT_TRUE(properties->usesFlexView());
        EXPECT_FALSE(properties->hasEffectShowing());
        EXPECT_TRUE(properties->hasFillgateEnabled());
        EXPECT_EQ(properties->bitmapPosition(), 3u);
        EXPECT_EQ(again.file.getCardColorScalarForCard(visa->objectid()), 0x123456);
        const auto fields = again.file.getFieldListForCard(visa->objectid());
        ASSERT_TRUE(fields);
        ASSERT_EQ(fields->size(), 1) << "only the fields present, in record order";
        EXPECT_EQ(fields->first()->fieldId(), kCardNumber);
        EXPECT_EQ(fields->first()->name(), "Card Number");
        again.file.close();
        ASSERT_TRUE(open.file.open(path, QString()));
    }

    // A shortcut to the card in a nested category and one at another place.
    const auto travel = addCategory("Travel");
    // Both shortcuts may have the same name because they sit in different categories. One shares
    // the card's category and one is outside it, so the deletion below has to reach beyond the
    // card's own parent.
    std::shared_ptr<CardObject> nestedShortcut, otherShortcut;
    ASSERT_TRUE(open.file.addNewShortcutWithName("Visa link", visa->objectid(), cards.get(), &nestedShortcut));
    ASSERT_TRUE(open.file.addNewShortcutWithName("Visa link", visa->objectid(), travel.get(), &otherShortcut));
    EXPECT_EQ(nestedShortcut->kind(), "shortcut");
    EXPECT_EQ(nestedShortcut->sourceCardId(), visa->objectid());
    EXPECT_EQ(nestedShortcut->notes(), "The source card for this shortcut cannot be found.");
    expectFileMatchesModel();

    // Deleting the card takes its shortcuts out of the model wherever they sit.
    WalletError error(0);
    ASSERT_TRUE(open.file.deleteCard(*visa, true, &error)) << error.localizedDescription().toStdString();
    EXPECT_TRUE(cards->children()->isEmpty());
    EXPECT_TRUE(travel->children()->isEmpty());
    EXPECT_EQ(open.file.cardCount(), 0u);
    expectFileMatchesModel();
    EXPECT_TRUE(open.errors.reports.empty());
}

TEST_F(WalletEditingTest, NameClashesAndSuggestedNames)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto home = addCategory("Home");
    const auto nested = addCategory("Keys", home.get());
    std::shared_ptr<CategoryObject> none;
    WalletError error(0);
    EXPECT_FALSE(open.file.addNewCategoryWithName("Keys", kNewId, nullptr, &none, &error))
        << "a name used anywhere in the tree";
    EXPECT_EQ(error.code(), DBWallet::DBW_CATEGORY_ALREADY_EXISTS);
    // A taken name gets a number, here 2, and a free one comes back as it is.
    EXPECT_EQ(open.file.suggestedNameForCategoryWithRoot("Keys"), "Keys 2");
    EXPECT_EQ(open.file.suggestedNameForCategoryWithRoot("Garden"), "Garden");

    const auto lock = addCard("Lock", CardTemplate(21u), nested.get());
    std::shared_ptr<CardObject> card;
    EXPECT_FALSE(open.file.addNewCardWithName("Lock", kNewId, CardTemplate(21u), nested.get(), &card, &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_CARD_ALREADY_EXISTS);
    EXPECT_EQ(open.file.suggestedNameForCardInCategory(nested->objectid(), "Lock"), "Lock 2");
    EXPECT_EQ(open.file.suggestedNameForCardInCategory(nested->objectid(), "Lock", lock->objectid()), "Lock")
        << "the card's own name is free for it";
    EXPECT_EQ(nested->suggestedNameForNewCardWithRoot("Lock"), "Lock 2");
    EXPECT_EQ(addCard("Glasses", CardTemplate(27u), nested.get())->cardType(), 27u)
        << "told from 28 by the encrypted part";

    // A parent that is missing or a card.
    EXPECT_FALSE(open.file.addNewCardWithName("x", kNewId, CardTemplate(), nullptr, &card, &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_CATEGORY_NOT_PRESENT);
    EXPECT_FALSE(open.file.addNewCardWithName("x", kNewId, CardTemplate(), lock.get(), &card, &error));
    EXPECT_EQ(error.code(), DBWallet::DBW_CATEGORY_NOT_PRESENT);

    // The switch is static, so it is turned off again before other tests run. The add in between
    // is checked by EXPECT, which lets the reset run even if the add fails.
    WalletDatabaseFile::setAllowCardsWithSameNameInCategory(true);
    EXPECT_TRUE(open.file.addNewCardWithName("Lock", kNewId, CardTemplate(21u), nested.get(), &card, &error));
    WalletDatabaseFile::setAllowCardsWithSameNameInCategory(false);
    // The two locks and the glasses; the refused adds left nothing behind.
    EXPECT_EQ(nested->cardCount(), 3u);
    expectFileMatchesModel();
}

TEST_F(WalletEditingTest, ACardAskedForUnderAnIdTheWalletHoldsGetsANewOne)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto home = addCategory("Home");
    const auto lock = addCard("Lock", CardTemplate(21u), home.get());
    std::shared_ptr<CardObject> card;
    WalletError error(0);
    // The id asked for belongs to "Lock". Were it accepted, two cards would share an id, and
    // whatever looks a card up by id could reach the wrong one.
    ASSERT_TRUE(open.file.addNewCardWithName("Gate", lock->objectid(), CardTemplate(21u), home.get(), &card, &error))
        << error.localizedDescription().toStdString();
    EXPECT_NE(card->objectid(), lock->objectid());
    expectFileMatchesModel();

    // Deleting the new card leaves the one whose id it was asked for.
    ASSERT_TRUE(open.file.loadCategories());
    // The tree was loaded again from the file, so the card is fetched by id instead of through the
    // older pointer. objectWithID returns a more general type, hence the cast.
    const auto gate = std::dynamic_pointer_cast<CardObject>(open.file.objectWithID(card->objectid()));
    ASSERT_NE(gate, nullptr);
    ASSERT_TRUE(open.file.deleteCard(*gate, true, &error)) << error.localizedDescription().toStdString();
    ASSERT_NE(open.file.objectWithID(lock->objectid()), nullptr);
    EXPECT_EQ(open.file.objectWithID(lock->objectid())->name(), "Lock");
    EXPECT_EQ(open.file.cardCount(), 1u);
    expectFileMatchesModel();
}

TEST_F(WalletEditingTest, CardsFromUserTemplates)
{
    const QString templates = folder.file("template.wlt");
    {
        // The block destroys this wallet before the facade looks for templates in the file.
        DBWallet::DBTemplateWallet wallet;
        bool created = false;
        ASSERT_EQ(wallet.openTemplates(wideCString(templates).c_str(), created), 0u);
        EXPECT_TRUE(created);
        ASSERT_EQ(wallet.addTemplate(L"My Bank", 1, true, false, false, true, 1, 0x00FF00, 0x000080), 0u);
        // No card below is made from this one; it makes the lookup choose by name among several.
        ASSERT_EQ(wallet.addTemplate(L"Gold Card", 0, false, true, true, false, 0, 0xFFFFFFFF, 0), 0u);
        // A template with an embedded picture, which lives in the templates file.
        DBWallet::Category* category = nullptr;
        ASSERT_EQ(DBWallet::getOrCreateTemplatesCategory(wallet, category), 0u);
        DDCardRec photo;
        ASSERT_EQ(photo.CreateCard(L"Photo", category->getId(), 20, ~uint64_t(0)), 0u);
        const uint8_t picture[] = {1, 2, 3, 4, 5, 6, 7, 8};
        ASSERT_EQ(photo.EmbedFileData(wallet, DDCardRec::SLOT_PICTURE, picture, sizeof picture, L"pic.png", true), 0u);
        ASSERT_EQ(wallet.addCard(photo, true), 0u);
        ASSERT_EQ(wallet.commit(), 0u);
    }
    // Set before any card is made, so that named templates are looked up in this file.
    open.file.setTemplatePathOverride(templates);
    ASSERT_TRUE(open.file.loadCategories());
    const auto home = addCategory("Home");

    // The lookup ignores case: "my bank" finds "My Bank". The card takes its type, colour and
    // switches from the template and records the template's own spelling, while its name is the
    // one given here.
    const auto account = addCard("Savings", CardTemplate(QStringLiteral("my bank")), home.get());
    ASSERT_TRUE(account);
    EXPECT_EQ(account->cardType(), 1u);
    EXPECT_TRUE(account->hasBorder());
    EXPECT_FALSE(account->hasRoundCorners());
    EXPECT_TRUE(account->hasIconShowing());
    EXPECT_TRUE(account->usesFlexView());
    EXPECT_FALSE(account->hasEffectShowing());
    EXPECT_EQ(account->cardColorScalar(), 0x00FF00u);
    DDCardRec stored;
    readStored(account->objectid(), stored);
    wchar_t name[64] = {};
    ASSERT_TRUE(stored.GetCharField(DDCardRec::TEMPLATE_NAME, name, 64));
    EXPECT_EQ(std::wstring(name), L"My Bank");
    ASSERT_TRUE(stored.GetCharField(DDCardRec::NAME, name, 64));
    EXPECT_EQ(std::wstring(name), L"Savings");

    // A template's embedded picture stays in the templates file.
    const auto photo = addCard("Holiday", CardTemplate(QStringLiteral("Photo")), home.get());
    ASSERT_TRUE(photo);
    EXPECT_EQ(photo->cardType(), 20u);
    DDCardRec storedPhoto;
    readStored(photo->objectid(), storedPhoto);
    // The type is copied from the template, but the picture is not: the slot has to be empty, or
    // the card would refer to data that is in another file.
    EXPECT_EQ(storedPhoto.GetFileState(DDCardRec::SLOT_PICTURE), DDCardRec::FILE_NONE);

    // A template that is not there gives a plain card of the template's type.
    CardTemplate missing(QStringLiteral("Nowhere"));
    // This type is the fallback when no template has the name; the add still succeeds and yields
    // type 23.
    missing.setCardType(23);
    const auto site = addCard("Site", missing, home.get());
    ASSERT_TRUE(site);
    EXPECT_EQ(site->cardType(), 23u);
    expectFileMatchesModel();
}

TEST_F(WalletEditingTest, CategoryNamesIconsTemplatesAndDeletion)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto home = addCategory("Home");
    const auto inner = addCategory("Inner", home.get());
    const auto card = addCard("Door", CardTemplate(21u), inner.get());
    const auto outside = addCategory("Outside");
    std::shared_ptr<CardObject> shortcut;
    // Sits outside "Home" but points to a card two levels inside it, so deleting "Home" has to
    // remove it as well.
    ASSERT_TRUE(open.file.addNewShortcutWithName("Door link", card->objectid(), outside.get(), &shortcut));

    const auto icon = home->icon();
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->iconNumber(), 1);
    EXPECT_EQ(icon->defaultNumber(), 1);
    home->setIcon(WalletIcon(-1, "unicode:\U0001F511", 1));
    // The template is kept by name: this test makes no templates file, and the name is stored and
    // read back all the same.
    home->setDefaultTemplate(CardTemplate(QStringLiteral("My Bank")));
    inner->setDefaultTemplate(CardTemplate(4u));
    home->setName("House");
    EXPECT_TRUE(open.errors.reports.empty());
    expectFileMatchesModel();

    {
        open.file.close();
        OpenWallet again(path);
        // Icons and default templates can be read by id from the file; loadCategories is not
        // called on this facade.
        const auto reread = again.file.getIconForCategory(home->objectid());
        ASSERT_TRUE(reread);
        EXPECT_EQ(reread->iconNumber(), 1) << "no number stores 1";
        EXPECT_EQ(reread->iconName(), "unicode:\U0001F511");
        EXPECT_TRUE(again.file.getDefaultTemplateForCategory(home->objectid())
                        ->isEqual(CardTemplate(QStringLiteral("My Bank"))));
        EXPECT_TRUE(again.file.getDefaultTemplateForCategory(inner->objectid())->isEqual(CardTemplate(4u)));
        again.file.close();
        ASSERT_TRUE(open.file.open(path, QString()));
    }

    // Deleting the category deletes its cards at every level and their shortcuts elsewhere.
    WalletError error(0);
    ASSERT_TRUE(open.file.deleteCategory(*home, &error)) << error.localizedDescription().toStdString();
    EXPECT_EQ(open.file.categories().size(), 1);
    EXPECT_TRUE(outside->children()->isEmpty());
    expectFileMatchesModel();
    EXPECT_FALSE(open.file.doesCardWithIdExist(card->objectid()));
}

TEST_F(WalletEditingTest, FailedWritesLeaveTheModelAsTheFileIs)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto home = addCategory("Home");
    const auto card = addCard("Note", CardTemplate(18u), home.get());
    const auto field = card->fieldById(0x8016);
    ASSERT_TRUE(field);
    field->setObjectValue(QString("kept"));
    // Clears the undo steps of the setup, so that canUndo at the end speaks only of the two failed
    // writes.
    open.host.undo.removeAllActions();

    // A value longer than a record can hold.
    field->setObjectValue(QString(40000, QChar('x')));
    ASSERT_EQ(open.errors.reports.size(), 1u);
    // The sender is the object that was edited: the field for a value, the card for its notes.
    EXPECT_EQ(open.errors.reports[0].sender, field.get());
    // The field falls back to the value last written, and the file still has it as well.
    EXPECT_EQ(field->rawDBValue(), "kept");
    EXPECT_EQ(open.file.getCompleteFieldListForCard(card->objectid())->first()->rawDBValue(), "kept");

    card->setNotes(QString(40000, QChar('y')));
    ASSERT_EQ(open.errors.reports.size(), 2u);
    EXPECT_EQ(open.errors.reports[1].sender, card.get());
    EXPECT_TRUE(card->notes().isNull()) << "read back from the file, which has none";
    EXPECT_FALSE(open.host.undo.canUndo()) << "no undo step for a change that was not made";
    expectFileMatchesModel();
}

TEST_F(WalletEditingTest, UserNamesAndReadersWithoutAWallet)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto home = addCategory("Home");
    const auto site = addCard("Site", CardTemplate(23u), home.get());
    site->fieldById(0x8017)->setObjectValue(QString("alice"));
    const auto names = open.file.getUserNameList();
    ASSERT_TRUE(names);
    EXPECT_EQ(*names, QStringList{"alice"});

    open.file.close();
    WalletError error(0);
    // With no wallet open the readers answer with null instead of failing hard. They are given no
    // error argument, so the delegate's reports are checked for the reason, while updateCardName
    // fills in the error passed to it.
    EXPECT_FALSE(open.file.getUserNameList());
    EXPECT_FALSE(open.file.getIconForCard(site->objectid()));
    EXPECT_FALSE(open.file.updateCardName(site->objectid(), "x", &error));
    EXPECT_EQ(error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);
    EXPECT_TRUE(open.file.getNameForCard(site->objectid()).isNull());
    ASSERT_FALSE(open.errors.reports.empty());
    EXPECT_EQ(open.errors.reports.back().error.code(), DBWallet::DBA_DATABASE_NOT_OPEN);
}

} // namespace

TEST_F(WalletEditingTest, AFullWalletSaysSoAtTheFirstCardThatDoesNotFit)
{
    ASSERT_TRUE(open.file.loadCategories());
    const auto bulk = addCategory("Bulk");
    // Cards of about 60 KB each fill the card table's 32,768 blocks after some 270 cards.
    const QString notes(30000, QChar('n'));
    uint32_t stored = 0;
    WalletError error(0);
    // The bound of 1000 keeps the loop finite; the checks after it require the wallet to be full
    // before that, but only after more than 200 cards.
    for (; stored < 1000; ++stored) {
        std::shared_ptr<CardObject> card;
        if (!open.file.addNewCardWithName(QString("Card %1").arg(stored), kNewId, CardTemplate(0u), bulk.get(), &card,
                                          &error))
            break;
        // Each card is added without notes and then gets them, so the wallet can run full between
        // the two. The bare card is deleted again, which makes stored the number of complete
        // cards. The deletion is given no error object, so error still holds the reason the notes
        // failed.
        if (!open.file.updateCardNotes(card->objectid(), notes, &error)) {
            ASSERT_TRUE(open.file.deleteCard(*card, true));
            break;
        }
    }
    ASSERT_LT(stored, 1000u);
    ASSERT_GT(stored, 200u);
    EXPECT_EQ(error.code(), int(DBWallet::DBA_NO_MORE_SPACE));
    // The card whose notes did not fit was still in the wallet when it was told.
    EXPECT_EQ(error.localizedDescription().toStdString(),
              QString("The wallet is full: it holds %L1 cards and has no room for more. "
                      "Move some cards, pictures or attachments to another wallet.")
                  .arg(stored + 1)
                  .toStdString());

    // Everything committed before stays.
    open.file.close();
    // A new facade counts what the file holds: the complete cards, without the one that was taken
    // out again.
    OpenWallet again(path);
    ASSERT_TRUE(again.file.loadCategories());
    EXPECT_EQ(again.file.cardCount(), stored);
}
