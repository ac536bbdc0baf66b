/*
 * Opens the sample wallet in a real wallet window and checks that selecting a payment card gets it
 * drawn in its own colour. The test walks the categories for a card, selects it through the
 * document, waits for the card pane's layout, then compares one grabbed pixel with the card's
 * stored colour.
 */
#include "app/AppController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/ScratchFolder.h"
#include "cardui/CardColumn.h"
#include "cardui/CardViewController.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"

#include "ShellTest.h"
#include <gtest/gtest.h>

#include <QTreeView>

namespace {

// The first payment card of the tree under the object, depth first.
CardObject* firstPaymentCard(WalletObject& object)
{
    // A card ends the descent whether or not it matches, so the null here lets the caller's loop
    // try the next sibling.
    if (object.isCard())
        return static_cast<CardObject&>(object).isCreditCard() ? static_cast<CardObject*>(&object) : nullptr;
    if (!object.children())
        return nullptr;
    for (const auto& child : *object.children())
        if (CardObject* card = firstPaymentCard(*child))
            return card;
    return nullptr;
}

class CardFaceWindow : public ShellTest {
protected:
    ScratchFolder dir;
};

} // namespace

TEST_F(CardFaceWindow, TheWalletWindowShowsTheSamplesPaymentCard)
{
    WalletDocument* document = openSampleWallet(dir.filePath("My Wallet.wlt"));
    ASSERT_NE(document, nullptr);
    WalletWindow* window = document->window();
    ASSERT_NE(window, nullptr);

    CardObject* card = nullptr;
    for (const auto& category : document->walletFile().categories())
        if (!card)
            card = firstPaymentCard(*category);
    ASSERT_NE(card, nullptr);
    document->selectWalletObject(card);
    auto* layoutView = window->findChild<CardLayoutView*>("cardLayoutView");
    ASSERT_NE(layoutView, nullptr);
    ASSERT_TRUE(apptesting::waitUntil([&] { return layoutView->layout() != nullptr; }));

    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*window, "wallet-window-payment-card", &shot)) << shot.toStdString();
    const QImage face = layoutView->grab().toImage();
    // Below the gloss and the fields, in the middle of the card.
    const QPoint inCard = (layoutView->layoutFrame().center() + QPointF(0, 70)).toPoint();
    // The grab is in device pixels: at a ratio of 2, the point (100, 150) is read at (200, 300).
    const QColor centre = face.pixelColor(inCard * face.devicePixelRatio());
    // The scalar keeps red in its lowest byte, so 0x327D2E is red 0x2E, green 0x7D, blue 0x32.
    const QColor cardColor(int(card->cardColorScalar() & 0xFF), int((card->cardColorScalar() >> 8) & 0xFF),
                           int((card->cardColorScalar() >> 16) & 0xFF));
    // Just the hue is compared, within 12 degrees, which leaves the face's shading free to change
    // the lightness.
    EXPECT_NEAR(centre.hslHue(), cardColor.hslHue(), 12)
        << centre.name().toStdString() << " " << cardColor.name().toStdString();
}
