/*
 * Checks which picture positions a card offers and how a picture is placed in its view. The card
 * of type 0 gets a seventh entry with ID 6, and a stored number is looked up in the card's own
 * list, so 6 is found for one card and not for the other. The view tests cover the arithmetic that
 * shrinks and centres a picture.
 */
#include "CardTestWallet.h"

#include "appkit/testing/AppTestKit.h"
#include "cardui/PicturePositions.h"
#include "cardui/PictureView.h"

#include <gtest/gtest.h>

namespace {

TEST(PicturePositions, APaymentCardOffersTheBrandLogoPositionAndNoOtherCardDoes)
{
    CardTestWallet wallet;
    auto payment = wallet.addCard(0);
    auto other = wallet.addCard(4);
    const auto& full = PicturePositions::picturePositionList(*payment);
    ASSERT_EQ(full.size(), 7);
    for (int id = 0; id < 7; ++id) {
        EXPECT_EQ(full[id].value("ID").toInt(), id);
        EXPECT_FALSE(full[id].value("Name").toString().isEmpty());
    }
    const auto& plain = PicturePositions::picturePositionList(*other);
    ASSERT_EQ(plain.size(), 6);
    EXPECT_TRUE(PicturePositions::findObjectForPosition(6, plain).isEmpty());

    other->setPicturePosition(6);
    EXPECT_TRUE(PicturePositions::picturePositionObject(*other).isEmpty()) << "a stored 6 finds none";
    payment->setPicturePosition(6);
    EXPECT_EQ(PicturePositions::picturePositionObject(*payment).value("Name").toString(), "Card Logo");

    // Goes the other way: the ID of the entry passed in, here 3, is what the card stores.
    PicturePositions::setPicturePositionObject(*other, PicturePositions::findObjectForPosition(3, plain));
    EXPECT_EQ(other->picturePosition(), 3u);
    EXPECT_EQ(PicturePositions::picturePositionObject(*other).value("Name").toString(), "Top Right");
    other->setPicturePosition(99);
    EXPECT_TRUE(PicturePositions::picturePositionObject(*other).isEmpty());
}

TEST(PictureView, APictureIsShrunkToFitAndCentred)
{
    struct Case {
        QSizeF picture;
        QRectF frame;
    };
    const QRectF view(0, 0, 200, 200);
    // 400 by 100 is halved to 200 by 50, which leaves (200 - 50) / 2 = 75 above it. 100 by 50
    // already fits and is not enlarged.
    for (const Case& c :
         {Case{QSizeF(100, 50), QRectF(50, 75, 100, 50)}, Case{QSizeF(400, 100), QRectF(0, 75, 200, 50)},
          Case{QSizeF(100, 400), QRectF(75, 0, 50, 200)}, Case{QSizeF(200, 200), QRectF(0, 0, 200, 200)}})
        EXPECT_EQ(PictureView::centerFrame(view, c.picture), c.frame) << c.picture.width() << "x" << c.picture.height();
    // The view's origin is added: 10 + (200 - 100) / 2 = 60 and 20 + (100 - 50) / 2 = 45.
    EXPECT_EQ(PictureView::centerFrame(QRectF(10, 20, 200, 100), QSizeF(100, 50)), QRectF(60, 45, 100, 50));
}

TEST(PictureView, APictureWithASideOfZeroIsNotShown)
{
    // Shrinking divides by the picture's height or width: a zero side must not get there.
    EXPECT_TRUE(PictureView::centerFrame(QRectF(0, 0, 0, 0), QSizeF(100, 0)).isEmpty());
    EXPECT_TRUE(PictureView::centerFrame(QRectF(0, 0, 0, 0), QSizeF(0, 100)).isEmpty());
    EXPECT_TRUE(PictureView::centerFrame(QRectF(0, 0, 200, 200), QSizeF(0, 0)).isEmpty());
    PictureView view;
    view.resize(50, 50);
    // Qt makes a null image when a side is 0, so the view holds a picture without a size and must
    // still paint.
    view.setImage(QImage(100, 0, QImage::Format_RGB32));
    EXPECT_TRUE(view.imageFrame().isEmpty());
    EXPECT_FALSE(view.grab().isNull()) << "it still paints its background";
}

} // namespace
