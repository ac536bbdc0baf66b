/*
 * Exercises the controller that feeds a card face: it turns a wallet card into layout items and
 * copies the card's appearance onto the view. The fixture joins one wallet, one view and one
 * controller, and a test adds a card, selects it, then reads back either the items the controller
 * hands out or the properties and layout the view ended up with. Several tests change the card or
 * a wallet option after the selection, some relying on the change being noticed and others calling
 * refreshView first. Tests about geometry draw the face into an image before they measure it. The
 * last test uses a CardViewController, which brings a layout view of its own.
 */
#include "AppTestSupport.h"
#include "CardTestWallet.h"

#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/TextMeasurer.h"
#include "cardui/CardAppearance.h"
#include "cardui/CardLayoutController.h"
#include "cardui/CardViewController.h"
#include "cardui/IconList.h"
#include "cardui/layout/CardLayoutHiddenCell.h"
#include "cardui/layout/CardLayoutImageCell.h"
#include "cardui/layout/CardLayoutTextCell.h"
#include "walletmodel/CardDefinitions.h"
#include "walletmodel/CardField.h"
#include "walletmodel/CategoryObject.h"

#include <gtest/gtest.h>

#include <functional>

#include <QBuffer>
#include <QJsonArray>
#include <QPainter>
#include <QTest>

namespace {

// Payment card (type 0): provider 0x8017, brand 0x8016, number 0x8018, PIN 0x801C (hidden).
class CardLayoutControllerTest : public ::testing::Test {
protected:
    // The view and the services are passed by reference, so both must exist before the controller
    // does; the order of the members below sees to that.
    CardLayoutControllerTest() : controller(view, services)
    {
        // 312 by 184 is the size of the card itself, so the face fills the view with no margin
        // around it.
        view.resize(312, 184);
        controller.setWalletFile(&wallet.wallet);
    }

    // Asks the controller afresh on each call, as the view does when it loads, instead of reading
    // the items held by the view's layout. A changed wallet option can therefore show up here
    // without a refresh of the view.
    std::vector<std::shared_ptr<CardLayoutItem>> items()
    {
        std::vector<std::shared_ptr<CardLayoutItem>> list;
        for (int i = 0; i < controller.numberOfItemsInLayoutView(view); ++i)
            list.push_back(controller.itemForIndex(view, i));
        return list;
    }

    // The item of the field with that identifier.
    std::shared_ptr<CardLayoutItem> itemOf(const std::shared_ptr<CardObject>& card, uint32_t fieldId)
    {
        // Items are matched by label, so the first item wins if two fields of the card share one.
        // The field must exist on the card, because its label is read without a null check; a
        // field that exists but has no item on the face gives null.
        const QString label = card->fieldById(fieldId)->label();
        for (const auto& item : items())
            if (item->label == label)
                return item;
        return nullptr;
    }

    // Draws the view into an image without showing a window. Tests that read the bounds of rows or
    // cells call this first, so that the face has been laid out at the view's size.
    QImage render()
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        // A new QImage holds uninitialised pixels, so it has to be cleared before painting on top
        // of it.
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.drawRect(painter, QRectF(image.rect()));
        return image;
    }

    // Members are built in this order and destroyed in reverse: the seams are in place before the
    // rest is created, and the controller goes before the wallet, view and services it refers to.
    apptesting::ScriptedSeams seams;
    CardTestWallet wallet;
    CardLayoutView view;
    RecordingServices services;
    CardLayoutController controller;
};

// Encodes the image in memory, because embedPictureData takes the bytes of an image file and not a
// QImage.
QByteArray pngOf(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace

// Three cases of the same brand field: a value that has a logo, a value that has none and is shown
// as text, and the card's own picture in place of both.
TEST_F(CardLayoutControllerTest, APaymentCardsBrandIsALogoOrARightAlignedRow)
{
    auto visa = wallet.addCard(0, {{0x8016, "visa"}, {0x8017, "Example Bank"}});
    controller.selectCard(visa);
    auto brand = itemOf(visa, 0x8016);
    ASSERT_NE(brand, nullptr);
    EXPECT_FALSE(brand->image.isNull());
    EXPECT_EQ(brand->textAlignment, 1);

    // "Visa Gold" contains a known brand name but is not equal to it, so no logo is found. The row
    // then stays text with a minimum height of 55, aligned like the logo.
    auto gold = wallet.addCard(0, {{0x8016, "Visa Gold"}});
    controller.selectCard(gold);
    brand = itemOf(gold, 0x8016);
    EXPECT_TRUE(brand->image.isNull());
    EXPECT_EQ(brand->minHeight, 55);
    EXPECT_EQ(brand->textAlignment, 1);

    // Position 6 makes the card's own picture the logo, whatever the brand.
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(gold->embedPictureData(pngOf(picture), "logo.png"));
    gold->setPicturePosition(6);
    // The item comes from the controller anew after the picture and its position are set; the item
    // fetched earlier is a separate object and would not show them.
    controller.selectCard(gold);
    brand = itemOf(gold, 0x8016);
    // The magenta picture's own size of 40 by 20 identifies it, and shows that the item carries it
    // unscaled.
    EXPECT_EQ(brand->image.size(), QSize(40, 20));
}

// Whoever changes the card (the properties window, an undo, a redo, a sync), the face shows it:
// its controller reads the card again on the card's own announcement.
TEST_F(CardLayoutControllerTest, EveryAppearanceChangeOfTheShownCardReachesTheFace)
{
    auto card = wallet.addCard(4, {{0x8016, "Mail"}});
    // The start state is chosen so that the later steps are real changes: the gloss begins on and
    // is switched off, the icon begins hidden and is then shown.
    card->setHasEffectShowing(true);
    card->setHasIconShowing(false);
    controller.selectCard(card);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    // One step of the sequence: change acts on the card, shown reads the result from the view.
    // Both are stored as functions so that they run later, in the loop, against the state at that
    // moment.
    struct Change {
        const char* name;
        std::function<void()> change;
        std::function<bool()> shown;
    };
    // The order matters, since the steps share one card. The icon must be showing before another
    // icon can be seen, and the picture must be there before its position and scaling mean
    // anything. Scaling goes 1 with the standard style, 2 once the down-scaling type is 1, and 0
    // when the style is custom again. Border and corners are toggled and compared with the card,
    // so their defaults do not matter.
    const Change changes[] = {
        {"border", [&] { card->setHasBorder(!card->hasBorder()); }, [&] { return view.border() == card->hasBorder(); }},
        {"corners", [&] { card->setHasRoundCorners(!card->hasRoundCorners()); },
         [&] { return view.roundedCorners() == card->hasRoundCorners(); }},
        {"gloss", [&] { card->setHasEffectShowing(false); }, [&] { return !view.shineEffect(); }},
        {"card colour", [&] { CardAppearance::setCardColor(*card, QColor(0, 128, 0)); },
         [&] { return view.cardColorValue() == QColor(0, 128, 0); }},
        {"text colour", [&] { CardAppearance::setTextColor(*card, Qt::white); },
         [&] { return view.textColor() == QColor(Qt::white); }},
        {"icon shown", [&] { card->setHasIconShowing(true); },
         [&] { return view.cardIcon() == IconList::sharedIconList().getImageForIcon(*card->icon()); }},
        {"icon", [&] { card->setIcon(WalletIcon(7)); },
         [&] { return view.cardIcon() == IconList::sharedIconList().iconImageAtIndex(7); }},
        {"picture", [&] { card->embedPictureData(pngOf(picture), "p.png"); },
         [&] { return view.cardPicture().size() == QSize(40, 20); }},
        {"picture position", [&] { card->setPicturePosition(4); }, [&] { return view.picturePosition() == 4; }},
        {"standard style", [&] { card->setHasStandardAppearance(true); }, [&] { return view.pictureScaling() == 1; }},
        {"scaling", [&] { card->setDownScalingType(1); }, [&] { return view.pictureScaling() == 2; }},
        {"custom style", [&] { card->setHasStandardAppearance(false); }, [&] { return view.pictureScaling() == 0; }},
        {"picture removed", [&] { card->removePicture(); }, [&] { return view.cardPicture().isNull(); }},
    };
    // There is no refresh or new selection between a change and its check, so a pass means the
    // controller heard the card. EXPECT lets the remaining steps run after a failure, and the name
    // tells which one it was.
    for (const Change& c : changes) {
        c.change();
        EXPECT_TRUE(c.shown()) << c.name;
    }
}

// Position 6 moves the picture between the background and the brand item: the face's items are
// made again when the card announces it.
TEST_F(CardLayoutControllerTest, MovingThePictureToOrFromTheBrandRebuildsTheFace)
{
    // This brand has no logo of its own, so an image cell that appears later can come only from
    // the embedded picture.
    auto gold = wallet.addCard(0, {{0x8016, "Visa Gold"}});
    controller.selectCard(gold);
    // Counts the image cells in the layout the view holds at the time of the call. The layout is
    // fetched each time because a rebuild replaces it, and a pointer kept from before would then
    // be stale.
    const auto imageCells = [&] {
        int count = 0;
        for (const auto& row : view.layout()->rows())
            for (const auto& cell : row->cells())
                count += dynamic_cast<const CardLayoutImageCell*>(cell.get()) != nullptr;
        return count;
    };
    ASSERT_EQ(imageCells(), 0);
    QImage picture(40, 20, QImage::Format_ARGB32);
    picture.fill(Qt::magenta);
    ASSERT_TRUE(gold->embedPictureData(pngOf(picture), "logo.png"));
    // Neither the position change here nor the one back to 0 is followed by a new selection; the
    // announcement alone has to rebuild the items.
    gold->setPicturePosition(6);
    EXPECT_EQ(imageCells(), 1) << "the picture is the brand's logo";
    gold->setPicturePosition(0);
    EXPECT_EQ(imageCells(), 0) << "the picture is on the background again";
    EXPECT_EQ(view.picturePosition(), 0);
}

// Compares the number and kinds of items with the card type's definition. Fields without a value
// count too: the user name is not filled in here, yet it has an item.
TEST_F(CardLayoutControllerTest, ItemsFollowTheDefinitionUntilAFieldIsNotShown)
{
    auto card = wallet.addCard(4, {{0x8016, "Mail"}, {0x8018, "pw"}, {0x8019, "example.com"}});
    controller.selectCard(card);
    const QJsonArray fields = CardDefinitions::sharedDefinitions().definitionForCardId(4)["Field Types"].toArray();
    int shown = 0;
    // Counts the leading run of shown fields and stops at the first one that is not: shown, shown,
    // not shown, shown would give 2, not 3. The size check comes first so that a definition whose
    // fields are all shown ends the loop at the end of the array.
    while (shown < fields.size() && fields[shown].toObject()["ShowOnCard"].toBool())
        ++shown;
    EXPECT_EQ(controller.numberOfItemsInLayoutView(view), shown);
    EXPECT_EQ(itemOf(card, 0x8018)->dataType, 1); // password: hidden
    EXPECT_EQ(itemOf(card, 0x8019)->dataType, 2); // log-in link: web link
    EXPECT_TRUE(itemOf(card, 0x8019)->isLink);
    EXPECT_EQ(itemOf(card, 0x8017)->dataType, 0); // user name: text

    // A picture card has one empty item and gets no appearance.
    view.setCardColor(Qt::yellow);
    auto pictureCard = wallet.addCard(20);
    controller.selectCard(pictureCard);
    // ASSERT, because the next line asks for index 0 and needs it to exist.
    ASSERT_EQ(controller.numberOfItemsInLayoutView(view), 1);
    EXPECT_TRUE(controller.itemForIndex(view, 0)->text.isEmpty());
    // The yellow was put on the view directly and does not come from the card. It would have been
    // overwritten if selecting the picture card had applied an appearance.
    EXPECT_EQ(view.cardColorValue(), QColor(Qt::yellow));
}

// The emboss takes the opposite tone of the text and its offset turns round with it: dark text on
// white gets white at (0, 1), light text on black gets black at (0, -1).
TEST_F(CardLayoutControllerTest, DarkTextOnAWhiteCardGetsAWhiteEmbossBelow)
{
    auto card = wallet.addCard(4, {{0x8016, "Mail"}});
    card->setCardColorScalar(0xFFFFFF);
    card->setTextColorScalar(0x000000);
    controller.selectCard(card);
    EXPECT_EQ(view.embossColor(), QColor::fromRgbF(1, 1, 1, 1));
    EXPECT_EQ(view.embossOffset(), QSizeF(0, 1));
    card->setTextColorScalar(0xFFFFFF);
    card->setCardColorScalar(0x000000);
    // Between the two setters, text and card are both white for a moment; the emboss is read after
    // the refresh, when both colours have their final values.
    controller.refreshView();
    EXPECT_EQ(view.embossColor()->alpha(), 255);
    // black() is the black component of the colour in CMYK, not a yes or no. 255 there together
    // with alpha 255 means opaque black.
    EXPECT_EQ(view.embossColor()->black(), 255);
    EXPECT_EQ(view.embossOffset(), QSizeF(0, -1));
}

// The option decides who owns the state. With 3 the card's own flag is used and a toggle is
// written back to it; with 1 the text is shown and with 2 it is masked, whatever the flag says,
// and a toggle under 1 leaves the flag alone.
TEST_F(CardLayoutControllerTest, HiddenFieldOptionsForceOrRememberTheState)
{
    auto card = wallet.addCard(4, {{0x8018, "pw"}});
    card->setHasHiddenFieldShowing(true);
    wallet.wallet.setGlobalCardOptionHiddenFieldsShow(3);
    controller.selectCard(card);
    EXPECT_TRUE(itemOf(card, 0x8018)->showHiddenText);
    // The flag was set to true above, so finding it false afterwards shows that the toggle was
    // stored on the card.
    controller.layoutViewDidToggleHiddenItem(view, 2, false);
    EXPECT_FALSE(card->hasHiddenFieldShowing());

    wallet.wallet.setGlobalCardOptionHiddenFieldsShow(1);
    // The card's flag is false by now, so the visible text can come only from the option. No
    // refresh is needed, as itemOf fetches new items.
    EXPECT_TRUE(itemOf(card, 0x8018)->showHiddenText);
    controller.layoutViewDidToggleHiddenItem(view, 2, true);
    // The toggle asked for true, but a forced state must not leak into the card; otherwise going
    // back to option 3 would show a choice made while the option was in charge.
    EXPECT_FALSE(card->hasHiddenFieldShowing());
    wallet.wallet.setGlobalCardOptionHiddenFieldsShow(2);
    EXPECT_FALSE(itemOf(card, 0x8018)->showHiddenText);
}

// The wallet option overrides the card in both directions: 1 squares a card that asks for round
// corners, 2 rounds a card that asks for square ones.
TEST_F(CardLayoutControllerTest, CornerOptionOneSquaresARoundedCard)
{
    auto card = wallet.addCard(4, {{0x8016, "Mail"}});
    card->setHasRoundCorners(true);
    controller.selectCard(card);
    EXPECT_TRUE(view.roundedCorners());
    wallet.wallet.setGlobalCardOptionCornerShape(1);
    // Read with no refresh in between, so the controller must react to the wallet's option as well
    // as to the card.
    EXPECT_FALSE(view.roundedCorners());
    wallet.wallet.setGlobalCardOptionCornerShape(2);
    card->setHasRoundCorners(false);
    controller.refreshView();
    EXPECT_TRUE(view.roundedCorners());
}

// An icon is drawn only if both the card and the wallet agree. The first half checks which image
// is drawn, for an icon chosen by index and for one made from an emoji; the second half checks the
// two ways to hide it.
TEST_F(CardLayoutControllerTest, TheIconIsDrawnAsTheCardAndTheWalletSay)
{
    auto card = wallet.addCard(4, {{0x8016, "Mail"}});
    card->setIcon(WalletIcon(7));
    card->setHasIconShowing(true);
    controller.selectCard(card);
    EXPECT_EQ(view.cardIcon(), IconList::sharedIconList().iconImageAtIndex(7));
    card->setIcon(IconList::iconForEmoji("🔑"));
    controller.refreshView();
    EXPECT_EQ(view.cardIcon(), IconList::sharedIconList().getImageForIcon(IconList::iconForEmoji("🔑")));
    wallet.wallet.setGlobalCardOptionIconShow(2);
    controller.refreshView();
    EXPECT_TRUE(view.cardIcon().isNull()) << "the wallet hides every icon";
    // Option 0 hands the decision back to the card, so the card's own flag, now off, is what hides
    // the icon in the last check.
    wallet.wallet.setGlobalCardOptionIconShow(0);
    card->setHasIconShowing(false);
    controller.refreshView();
    EXPECT_TRUE(view.cardIcon().isNull());
}

// A reload gives the view a new layout object, so comparing the layout's address before and after
// a change tells whether one took place.
TEST_F(CardLayoutControllerTest, ANoteCardsChangesDoNotReloadTheFace)
{
    auto note = wallet.addCard(18);
    controller.selectCard(note);
    const CardLayout* layout = view.layout();
    note->setHasBorder(!note->hasBorder());
    EXPECT_EQ(view.layout(), layout);

    auto card = wallet.addCard(4, {{0x8016, "Mail"}});
    controller.selectCard(card);
    // The pointer is taken again because selecting the second card has replaced the layout. It is
    // compared and not dereferenced, since the object behind it may be gone after the change.
    layout = view.layout();
    card->setHasBorder(!card->hasBorder());
    EXPECT_NE(view.layout(), layout);
}

// Short typical values: values are never cut, so a card type of thirty fields all long enough to
// wrap (the prescriptions) can still run out of height.
TEST_F(CardLayoutControllerTest, EveryBuiltInCardTypeFitsTheFace)
{
    for (const QJsonValue& value : CardDefinitions::sharedDefinitions().cardTypeList()) {
        const QJsonObject definition = value.toObject();
        const uint32_t type = uint32_t(definition["CardID"].toInt());
        std::vector<std::pair<uint32_t, QString>> values;
        // Values are given up to the first field that is not shown, the same rule by which the
        // controller ends the face.
        for (const QJsonValue& entry : definition["Field Types"].toArray()) {
            const QJsonObject field = entry.toObject();
            if (!field["ShowOnCard"].toBool())
                break;
            // The sample value depends on the field type, so that numbers, mail addresses and
            // links have a realistic width. Type 11 gets an empty value, and types without a case
            // of their own get "Example".
            const int fieldType = field["FieldType"].toInt();
            const QString typical = fieldType == 11                    ? QString()
                                    : fieldType == 4                   ? QStringLiteral("+44 20 7946 0000")
                                    : fieldType == 3                   ? QStringLiteral("anna@example.com")
                                    : fieldType == 2 || fieldType == 7 ? QStringLiteral("www.example.com")
                                                                       : QStringLiteral("Example");
            // Definitions store field identifiers relative to a base, while cards use absolute
            // ones, so the base offset has to be added.
            values.emplace_back(WalletDatabaseFile::cardFieldIdBaseOffset() + uint32_t(field["FieldId"].toInt()),
                                typical);
        }
        auto card = wallet.addCard(type, values);
        controller.selectCard(card);
        render();
        ASSERT_TRUE(view.layout()) << type;
        // A null rectangle has neither width nor height: it marks a row that was given no place on
        // the face.
        for (const auto& row : view.layout()->rows())
            EXPECT_FALSE(row->bounds().isNull()) << "card type " << type;
    }
}

// Gathers one hand-made payment card and one card of each built-in type with long values, then
// compares the width of each link text with the width its cell really has.
TEST_F(CardLayoutControllerTest, NoLinkValueIsCutOff)
{
    // The sample's payment card: a name and a phone number that could not share a row.
    auto visa = wallet.addCard(0, {{0x8017, "Northwind Bank"},
                                   {0x8018, "4111 1111 1111 1111"},
                                   {0x801A, "Alex Sample"},
                                   {0x801B, "1-800-555-0199"},
                                   {0x8020, "123"},
                                   {0x801D, "www.northwind-bank.example"}});
    std::vector<std::shared_ptr<CardObject>> cards{visa};
    for (const QJsonValue& value : CardDefinitions::sharedDefinitions().cardTypeList()) {
        const QJsonObject definition = value.toObject();
        std::vector<std::pair<uint32_t, QString>> values;
        for (const QJsonValue& entry : definition["Field Types"].toArray()) {
            const QJsonObject field = entry.toObject();
            const int fieldType = field["FieldType"].toInt();
            // Fields that are not shown are skipped here and do not end the loop, so a shown field
            // after a hidden one gets a value too. That does no harm, as the face stops before it.
            if (field["ShowOnCard"].toBool() && fieldType != 11)
                values.emplace_back(WalletDatabaseFile::cardFieldIdBaseOffset() + uint32_t(field["FieldId"].toInt()),
                                    fieldType == 4 ? QStringLiteral("+44 20 7946 0000 ext. 12")
                                                   : QStringLiteral("A fairly long example value"));
        }
        cards.push_back(wallet.addCard(uint32_t(definition["CardID"].toInt()), values));
    }
    for (const auto& card : cards) {
        controller.selectCard(card);
        render();
        ASSERT_TRUE(view.layout());
        int links = 0;
        for (const auto& row : view.layout()->rows())
            for (const auto& cell : row->cells()) {
                auto* text = dynamic_cast<CardLayoutTextCell*>(cell.get());
                // Plain text may wrap, so only filled link values in text cells are measured.
                if (!text || !text->item()->isLink || text->item()->text.isEmpty())
                    continue;
                ++links;
                // The width has to be measured in the font that is drawn. A cell that shrank its
                // text reports the smaller size; a value of 0 means the layout's font for the item
                // was kept.
                QFont font = view.layout()->textFontForItem(*text->item());
                if (text->reducedFontSize() > 0)
                    font = fontWithSize(font, text->reducedFontSize());
                const qreal needed = TextMeasurer::qt().lineSize(text->item()->text, font).width();
                // Half a point of tolerance absorbs rounding in the layout: a text 120 wide still
                // passes in bounds 119.5 wide.
                EXPECT_GE(text->textBounds().width() + 0.5, needed)
                    << "card type " << card->cardType() << ": " << text->item()->text.toStdString();
            }
        // The number of links is known for the hand-made card. Without this check the test would
        // also pass if the loop above found no link to measure.
        if (card == visa) {
            EXPECT_EQ(links, 2);
        }
    }
}

// Follows a click through the view and the controller to the URL opener, which the seams replace
// by a record of what was opened.
TEST_F(CardLayoutControllerTest, AClickOnALinkValueReachesTheOpener)
{
    auto contact = wallet.addCard(3, {{0x8016, "Anna"}, {0x801D, "example.com"}});
    controller.selectCard(contact);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // The link rectangles are collected while painting, and repaint() paints at once instead of
    // queueing an event, so they are there when the next line reads them.
    view.repaint();
    ASSERT_FALSE(view.cursorRects().isEmpty());
    QTest::mouseClick(&view, Qt::LeftButton, {}, view.cursorRects().back().center().toPoint());
    EXPECT_EQ(seams.urls.opened, QList<QUrl>{QUrl("http://example.com")});
}

TEST(CardViewController, ShortcutsShowTheirSourceAndCategoriesClearTheFace)
{
    // The seams come first and the controller last, so the controller is destroyed while the
    // wallet and the services still exist.
    apptesting::ScriptedSeams seams;
    RecordingServices services;
    CardTestWallet wallet;
    CardViewController controller(wallet.wallet, services);
    auto source = wallet.addCard(4, {{0x8016, "Mail"}});
    auto category = wallet.wallet.categoryWithID(wallet.categoryId);
    std::shared_ptr<CardObject> shortcut;
    ASSERT_TRUE(wallet.wallet.addNewShortcutWithName("Link", source->objectid(), category.get(), &shortcut));
    controller.showWalletObject(shortcut.get());
    // The shortcut is what was shown, but the controller resolves it and reports the source card
    // as its card.
    EXPECT_EQ(controller.cardObject(), source);
    EXPECT_NE(controller.layoutView().layout(), nullptr);

    controller.showWalletObject(category.get());
    EXPECT_EQ(controller.cardObject(), nullptr);
    EXPECT_EQ(controller.layoutView().layout(), nullptr);

    // The local pointer keeps the source object alive after the deletion, but the wallet no longer
    // finds it. The shortcut then has nothing to resolve to and is reported as the card itself.
    ASSERT_TRUE(wallet.wallet.deleteCard(*source, false));
    controller.showWalletObject(shortcut.get());
    EXPECT_EQ(controller.cardObject(), shortcut);
}
