/*
 * Checks how a card face is drawn and how it answers the mouse, without a wallet or a controller.
 * A small data source hands items to the view, the view is painted into an image, and single
 * pixels are compared with values worked out by hand. The card keeps its size of 312 by 184 and is
 * centred, so the margins follow from the size of the view. After a change to the source's texts,
 * reloadData has to be called, since the view keeps the layout it built from them. The placement
 * of pictures is a plain function and is tested on its own with worked rectangles.
 */
#include "cardui/CardLayoutView.h"
#include "appkit/testing/AppTestKit.h"
#include "cardui/ImagePlacement.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QTest>

namespace {

// Hands out a fixed list of items.
class ListSource : public CardLayoutDataSource {
public:
    int numberOfItemsInLayoutView(CardLayoutView&) override { return int(texts.size()); }
    // Builds a new item on each call. Each item ends its row, so every text stands on a line of
    // its own, and an item is a link if its index equals linkIndex.
    std::shared_ptr<CardLayoutItem> itemForIndex(CardLayoutView&, int index) override
    {
        auto item = std::make_shared<CardLayoutItem>();
        item->text = texts[size_t(index)];
        item->isLink = index == linkIndex;
        item->endOfRow = true;
        item->textFont = 2;
        return item;
    }
    std::vector<QString> texts{QStringLiteral("Card")};
    // -1 equals no index, so by default none of the items is a link.
    int linkIndex = -1;
};

// Keeps the index of each click the view passes on, so a test can check both which item was hit
// and how often.
class ClickRecorder : public CardLayoutDelegate {
public:
    void layoutViewReceivedClickOnItem(CardLayoutHost&, int itemIndex) override { clicks.push_back(itemIndex); }
    std::vector<int> clicks;
};

// A view of exactly the card's size, so the card fills it.
struct Face {
    Face()
    {
        view.resize(312, 184);
        view.setDataSource(&source);
        // With both offsets at zero no shadow is drawn, so the pixels hold only the card.
        view.setShadowOffset(QSizeF(0, 0));
        view.reloadData();
    }
    QImage render()
    {
        QImage image(view.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        view.drawRect(painter, QRectF(image.rect()));
        return image;
    }
    // The view keeps a pointer to the source. Declared first, the source is destroyed after the
    // view.
    ListSource source;
    CardLayoutView view;
};

// For a pixel with equal channels this is simply that channel's value, which is what the black and
// white cards below are compared by.
int grey(QRgb pixel) { return qGray(pixel); }

} // namespace

TEST(CardLayoutView, AGlossyCardRunsFromDarkerToLighterWithGlossOverTheTopHalf)
{
    // Black text on white: the face as designed.
    Face face;
    // An empty text keeps letters away from the sampled pixels. The item itself is still needed,
    // because a source without items draws no card at all.
    face.source.texts = {QString()};
    face.view.reloadData();
    face.view.setCardColor(Qt::white);
    face.view.setTextColor(Qt::black);
    const QImage image = face.render();
    EXPECT_NEAR(grey(image.pixel(156, 183)), 255, 2);
    // Top: 0.8 × L under white gloss of alpha 0.25.
    EXPECT_NEAR(grey(image.pixel(156, 1)), 204 + (255 - 204) * 0.25, 3);
    // Just above the middle the gloss reaches alpha 0.5; below it there is none.
    EXPECT_NEAR(grey(image.pixel(156, 91)), 229 + (255 - 229) * 0.5, 4);
    EXPECT_NEAR(grey(image.pixel(156, 93)), 229, 3);
}

// On a dark card full gloss would bring the background too close to white text. The gloss is
// weakened until the contrast reaches the minimum; the text colour is not touched.
TEST(CardLayoutView, TheGlossIsHeldWhereItWouldWashLightTextOut)
{
    Face face;
    face.view.setCardColor(Qt::black);
    face.view.setTextColor(Qt::white);
    const QImage image = face.render();
    EXPECT_NEAR(grey(image.pixel(156, 183)), 51, 2);
    // The middle of the card is at y 92. Row 91 is the last one under the gloss, where it is
    // strongest, so it is the worst case for the contrast.
    const QRgb underGloss = image.pixel(156, 91);
    EXPECT_GT(grey(underGloss), grey(image.pixel(156, 93))) << "the gloss is still there";
    EXPECT_GE(ReadableText::contrast(1.0, ReadableText::luminance(underGloss)), ReadableText::kMinimumContrast);
    EXPECT_LT(face.view.faceColors().glossStrength, 1);
    EXPECT_EQ(face.view.faceColors().text, QColor(Qt::white));
}

TEST(CardLayoutView, AFlatCardIsFilledWithItsColour)
{
    Face face;
    face.view.setShineEffect(false);
    face.view.setCardColor(QColor(200, 30, 40));
    const QImage image = face.render();
    // One point near the bottom left and one near the top right: equal colours at both ends mean
    // there is neither a gradient nor a gloss.
    EXPECT_EQ(image.pixel(5, 180), qRgb(200, 30, 40));
    EXPECT_EQ(image.pixel(300, 5), qRgb(200, 30, 40));
}

TEST(CardLayoutView, AShadowNeedsBothOffsets)
{
    auto shadowed = [](QSizeF offset) {
        Face face;
        // The face normally fills its view exactly. The larger size leaves 24 points at the sides
        // and 28 above and below, where a shadow can be seen.
        face.view.resize(360, 240);
        face.view.setShineEffect(false);
        face.view.setShadowOffset(offset);
        face.view.setShadowBlur(10);
        const QImage image = face.render();
        // Below the card's bottom edge (it spans y 28 to 212).
        return qAlpha(image.pixel(180, 214)) > 0;
    };
    EXPECT_TRUE(shadowed(QSizeF(4, -4)));
    EXPECT_FALSE(shadowed(QSizeF(4, 0)));
    EXPECT_FALSE(shadowed(QSizeF(0, -4)));
}

TEST(CardLayoutView, NoItemsDrawNothingAndNoDataSourceKeepsTheOldDrawing)
{
    Face face;
    face.source.texts.clear();
    face.view.reloadData();
    EXPECT_EQ(face.view.layout(), nullptr);
    const QImage image = face.render();
    // Comparing whole images works only if size and format agree, so the blank one copies both.
    QImage blank(image.size(), image.format());
    blank.fill(Qt::transparent);
    EXPECT_EQ(image, blank);

    Face shown;
    shown.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&shown.view));
    // Lets a pending paint finish, so that the face has really been on screen before its data
    // source is taken away.
    QCoreApplication::processEvents();
    ASSERT_NE(shown.view.layout(), nullptr);
    shown.view.setDataSource(nullptr);
    shown.view.reloadData();
    EXPECT_EQ(shown.view.layout(), nullptr);
    // No repaint was asked for: what is on screen stays.
    EXPECT_FALSE(shown.view.testAttribute(Qt::WA_WState_InPaintEvent));
}

TEST(CardLayoutView, PicturesAreFittedFilledOrTiledButNeverEnlarged)
{
    const QRectF card(0, 0, 312, 184);
    // Fit takes the smaller scale: 184 / 400 = 0.46 against 312 / 600 = 0.52. That gives 276 by
    // 184, centred at x = (312 - 276) / 2 = 18.
    EXPECT_EQ(imagePlacement({600, 400}, 0, 1, card), QList<QRectF>{QRectF(18, 0, 276, 184)});
    // Fill takes the larger scale, 0.52, which gives 312 by 208. The extra 24 points of height are
    // split, so y is -12 and the card's edge has to clip the rest.
    EXPECT_EQ(imagePlacement({600, 400}, 0, 2, card), QList<QRectF>{QRectF(0, -12, 312, 208)});
    EXPECT_EQ(imagePlacement({100, 50}, 0, 1, card), QList<QRectF>{QRectF(106, 67, 100, 50)});
    // Fill only when larger in both directions.
    EXPECT_EQ(imagePlacement({600, 100}, 2, 2, card), QList<QRectF>{QRectF(0, 0, 600, 100)});
    // Tiles start at the top left and go on until the card is covered: 4 across for 312 and 2 down
    // for 184. The last column and row reach past the edge.
    const QList<QRectF> tiles = imagePlacement({100, 100}, 1, 0, card);
    ASSERT_EQ(tiles.size(), 4 * 2);
    EXPECT_EQ(tiles.front(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(tiles.back(), QRectF(300, 100, 100, 100));
    // The corner positions are measured inside the given rectangle: the right edge is 10 + 292 -
    // 32 = 270 and the bottom is 10 + 164 - 32 = 142.
    EXPECT_EQ(imagePlacement({32, 32}, 3, 0, QRectF(10, 10, 292, 164)), QList<QRectF>{QRectF(270, 10, 32, 32)});
    EXPECT_EQ(imagePlacement({32, 32}, 5, 0, QRectF(10, 10, 292, 164)), QList<QRectF>{QRectF(270, 142, 32, 32)});
    EXPECT_EQ(imagePlacement({32, 32}, 4, 0, QRectF(10, 10, 292, 164)), QList<QRectF>{QRectF(10, 142, 32, 32)});
    // Position 6 belongs to the brand item, so the background gets no rectangle for it.
    EXPECT_TRUE(imagePlacement({32, 32}, 6, 0, card).isEmpty());
    // A picture with a zero dimension would tile forever.
    EXPECT_TRUE(imagePlacement({0, 40}, 1, 0, card).isEmpty());
    EXPECT_TRUE(imagePlacement({40, 0}, 0, 0, card).isEmpty());
}

TEST(CardLayoutView, APictureIsClippedToTheCardAndAZeroSizedOneDrawsNothing)
{
    QImage picture(600, 400, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // Red above and blue below, so a sampled pixel also tells that the picture is centred and the
    // right way up.
    for (int y = 200; y < 400; ++y)
        for (int x = 0; x < 600; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    Face face;
    face.view.resize(400, 300);
    face.view.setShineEffect(false);
    face.view.setCardColor(Qt::white);
    face.view.setCardPicture(picture);
    face.view.setPictureScaling(2);
    QImage image = face.render();
    // The card spans x 44 to 356 and y 58 to 242; fill covers it, the rest is clipped.
    EXPECT_EQ(image.pixel(50, 60), qRgb(255, 0, 0));
    EXPECT_EQ(image.pixel(50, 240), qRgb(0, 0, 255));
    EXPECT_EQ(qAlpha(image.pixel(40, 60)), 0);
    // This point lies inside the scaled picture, which spans y 46 to 254, but above the card. It
    // stays transparent only because of the clipping.
    EXPECT_EQ(qAlpha(image.pixel(50, 50)), 0);

    face.view.setCardPicture(QImage(0, 0, QImage::Format_ARGB32));
    // Position 1 is the tiled one, the case in which a picture without a size could not advance
    // from tile to tile.
    face.view.setPicturePosition(1);
    image = face.render();
    EXPECT_EQ(image.pixel(50, 60), qRgb(255, 255, 255));
}

TEST(CardLayoutView, TheOutlineFollowsTheCardAfterAResize)
{
    Face face;
    face.view.setRoundedCorners(true);
    face.render();
    EXPECT_EQ(face.view.borderPath().boundingRect(), QRectF(0, 0, 312, 184));
    face.view.resize(412, 284);
    face.render();
    // The card keeps its size, so 100 extra points each way move it by 50.
    EXPECT_EQ(face.view.layoutFrame(), QRectF(50, 50, 312, 184));
    EXPECT_EQ(face.view.borderPath().boundingRect(), QRectF(50, 50, 312, 184));
    face.view.setRoundedCorners(false);
    // The point is 0.2 inside the corner, which a rounded outline would leave out. There is no
    // drawing in between, so the setter itself has to renew the path.
    EXPECT_TRUE(face.view.borderPath().contains(QPointF(50.2, 50.2)));
}

TEST(CardLayoutView, AClickOnALinkReachesTheDelegateAndTheCursorShowsIt)
{
    Face face;
    ClickRecorder recorder;
    face.source.texts = {QStringLiteral("Bank"), QStringLiteral("example.com")};
    face.source.linkIndex = 1;
    face.view.setDelegate(&recorder);
    face.view.reloadData();
    face.view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&face.view));
    face.view.repaint();
    // The plain text contributes no rectangle; the single one belongs to the link, so front()
    // below is the link.
    ASSERT_EQ(face.view.cursorRects().size(), 1);
    const QPoint onLink = face.view.cursorRects().front().center().toPoint();
    QTest::mouseMove(&face.view, onLink);
    EXPECT_EQ(face.view.cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseMove(&face.view, QPoint(2, 2));
    EXPECT_EQ(face.view.cursor().shape(), Qt::ArrowCursor);
    // This click is outside the link's rectangle and must not reach the delegate, which keeps the
    // final list at exactly one entry.
    QTest::mouseClick(&face.view, Qt::LeftButton, {}, QPoint(15, 20));
    EXPECT_TRUE(recorder.clicks.empty());
    QTest::mouseClick(&face.view, Qt::LeftButton, {}, onLink);
    EXPECT_EQ(recorder.clicks, std::vector<int>{1});
}
