/*
 * Renders card layouts into images and checks the pixels, along with the Show button, the cursor
 * rectangles and the calls to the delegate. Each test loads items into a TestCardView and looks at
 * what it draws. Tests that depend on real glyph shapes pass it the Qt measurer, while those that
 * count on exact widths use its default one with fixed advances.
 */
#include "LayoutTestSupport.h"

#include "appkit/testing/AppTestKit.h"
#include "cardui/layout/CardLayoutHiddenCell.h"
#include "cardui/layout/CardLayoutTextCell.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QPushButton>
#include <QTest>

using namespace layouttesting;

namespace {

// The grey of 200 that onGrey paints lies between the limits of 80 here and 240 in isWhite, so
// bare card matches neither.
bool isDark(QRgb pixel) { return qAlpha(pixel) > 200 && qGray(pixel) < 80; }

bool isWhite(QRgb pixel) { return qAlpha(pixel) > 200 && qGray(pixel) > 240; }

// The rows of the image that hold a dark pixel: first and last, or (-1, -1).
std::pair<int, int> darkRows(const QImage& image)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (isDark(image.pixel(x, y))) {
                if (first < 0)
                    first = y;
                last = y;
                // One dark pixel settles the row. The break leaves only the inner loop, so the
                // scan goes on with the next row.
                break;
            }
    return {first, last};
}

// The rendering of the layout over a light grey card.
QImage onGrey(const TestCardView& view)
{
    // On this grey both the dark text and its white edge stand out, which neither a black nor a
    // white ground would allow.
    QImage image(312, 184, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(200, 200, 200));
    QPainter painter(&image);
    painter.drawImage(0, 0, view.render());
    return image;
}

std::shared_ptr<CardLayoutItem> hiddenItem(const QString& value)
{
    auto item = labelledItem(QStringLiteral("Password"), value);
    // This type gives the item a CardLayoutHiddenCell, which the casts in the tests below rely on.
    item->dataType = 1;
    return item;
}

} // namespace

TEST(CardLayoutDrawing, DarkTextOnALightCardHasItsLightEdgeBelow)
{
    TestCardView view(&TextMeasurer::qt());
    CardLayout& layout = view.load({textItem(QStringLiteral("HHHH"), 2)});
    layout.setEmbossColor(QColor(Qt::white));
    layout.setEmbossOffset(QSizeF(0, 1));
    const QImage image = onGrey(view);
    const auto [top, bottom] = darkRows(image);
    // Without any dark pixel both rows would be -1, and the lookups below would read outside the
    // image.
    ASSERT_GE(top, 0);
    bool whiteBelow = false;
    bool whiteAbove = false;
    for (int x = 0; x < image.width(); ++x) {
        // An "H" has flat feet, so its white copy one row lower shows right under the last dark
        // row, while the row above the top stays bare card.
        whiteBelow = whiteBelow || isWhite(image.pixel(x, bottom + 1));
        whiteAbove = whiteAbove || isWhite(image.pixel(x, top - 1));
    }
    EXPECT_TRUE(whiteBelow);
    EXPECT_FALSE(whiteAbove);
}

TEST(CardLayoutDrawing, ALinkShrinksLikeTextSoItIsNotCutOff)
{
    // The stems crossed by a line through the upper part of the glyphs: two per "H" drawn.
    auto stems = [](bool link) {
        TestCardView view(&TextMeasurer::qt());
        auto item = textItem(QString(25, u'H'), 2);
        item->isLink = link;
        view.load({item});
        const QImage image = view.render();
        auto ink = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 200; };
        int top = 0;
        // Skips the empty rows above the glyphs.
        while (top < image.height() && [&] {
            for (int x = 0; x < image.width(); ++x)
                if (ink(x, top))
                    return false;
            return true;
        }())
            ++top;
        int runs = 0;
        for (int x = 1; x < image.width(); ++x)
            if (ink(x, top + 2) && !ink(x - 1, top + 2))
                ++runs;
        return runs;
    };
    const int shrunk = stems(false);
    // 25 letters with two stems each. Fixing this number first makes sure that the link is not
    // compared with a text that was itself cut off.
    EXPECT_EQ(shrunk, 50);
    // Shrunk to 16 points all 25 fit; drawn at its full 26 points only about 15 would.
    EXPECT_EQ(stems(true), shrunk);
}

TEST(CardLayoutDrawing, ALinkAddsItsRectangleToTheCursorRects)
{
    TestCardView view;
    auto link = textItem(QStringLiteral("example.com"));
    link->isLink = true;
    view.load({textItem(QStringLiteral("plain")), link});
    view.render();
    // The list is filled while drawing, so render has to come first. The plain item must add
    // nothing.
    ASSERT_EQ(view.cursorRects().size(), 1);
    // The 11 characters of "example.com" at an advance of 6 each.
    EXPECT_EQ(view.cursorRects().front().width(), 66);
}

TEST(CardLayoutDrawing, HiddenValuesAreNeverDrawn)
{
    TestCardView first(&TextMeasurer::qt());
    first.load({hiddenItem(QStringLiteral("hunter2"))});
    TestCardView second(&TextMeasurer::qt());
    second.load({hiddenItem(QStringLiteral("correct horse battery"))});
    // The two values differ in length as well as in letters, so equal images show that not even
    // the length can be seen.
    EXPECT_EQ(first.render(), second.render());
    dynamic_cast<CardLayoutHiddenCell&>(*first.layout()->rows()[0]->cells()[0]).toggleButton();
    // The counter-check: a layout that drew nothing at all would pass the comparison above.
    EXPECT_NE(first.render(), second.render());
}

TEST(CardLayoutDrawing, AShownValueIsRaised)
{
    // Ten characters of the 18-point face are 90 wide with fixed advances: a row of 148 leaves
    // 82 for the value (16 points), one of 138 leaves 72 (14 points).
    for (const auto& [rowWidth, size, raise] : {std::tuple{300, 0, 1}, {148, 16, 2}, {138, 14, 1}}) {
        TestCardView view;
        auto item = hiddenItem(QStringLiteral("1234567890"));
        item->showHiddenText = true;
        CardLayout& layout = view.load({item});
        CardLayoutRow& row = *layout.rows()[0];
        row.layoutInBounds(QRectF(0, 0, rowWidth, 100));
        auto& cell = dynamic_cast<CardLayoutHiddenCell&>(*row.cells()[0]);
        // At half the size per character, ten characters take 80 at 16 points but 85 at 17, too
        // much for 82. At 14 points they take 70, at 15 already 75, too much for 72. A size of 0
        // means not reduced.
        EXPECT_EQ(cell.reducedFontSize(), size) << rowWidth;

        QImage drawn(312, 184, QImage::Format_ARGB32_Premultiplied);
        drawn.fill(Qt::transparent);
        {
            // The block ends the painter before the image is compared.
            QPainter painter(&drawn);
            row.drawInRect(painter, QRectF(drawn.rect()), QRectF(0, 0, 312, 184));
        }
        QImage expected(drawn.size(), drawn.format());
        expected.fill(Qt::transparent);
        {
            QPainter painter(&expected);
            QFont font(QStringLiteral("Inconsolata"));
            font.setBold(true);
            font.setPixelSize(size > 0 ? size : 18);
            painter.setFont(font);
            painter.setPen(Qt::black);
            // The value's rectangle is relative to its cell and the cell's to its row, so both
            // corners are added to get its place in the image.
            const QRectF value = cell.textBounds().translated(row.bounds().topLeft() + cell.bounds().topLeft());
            // Upward on screen is a negative y.
            painter.drawText(value.translated(0, -raise), Qt::AlignLeft | Qt::AlignTop, item->text);
        }
        EXPECT_EQ(drawn, expected) << rowWidth;
    }
}

TEST(CardLayoutDrawing, TheShowButtonTogglesTheValueAndTellsTheDelegate)
{
    TestCardView view(&TextMeasurer::qt());
    auto item = hiddenItem(QStringLiteral("hunter2"));
    view.load({textItem(QStringLiteral("Bank")), item});
    view.show();
    const QImage hidden = view.grab().toImage();
    auto* button = view.findChild<QPushButton*>(QStringLiteral("hiddenFieldButton"));
    // Fatal, because the lines below use the pointer.
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("Show"));
    EXPECT_EQ(button->size(), QSize(60, 25));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Hide"));
    EXPECT_TRUE(button->isChecked());
    EXPECT_NE(view.grab().toImage(), hidden);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(button->text(), QStringLiteral("Show"));
    // The hidden item is the second one loaded, hence index 1. Each click reports the new state.
    EXPECT_EQ(view.toggles, (std::vector<std::pair<int, bool>>{{1, true}, {1, false}}));
    // The button goes with its layout.
    view.load({});
    // findChild still finds a button that is merely hidden or waiting for deleteLater, so this
    // passes only when it has really left the view.
    EXPECT_EQ(view.findChild<QPushButton*>(QStringLiteral("hiddenFieldButton")), nullptr);
}

TEST(CardLayoutDrawing, AnImageIsDrawnUpright)
{
    QImage picture(20, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // The lower half turns blue, so an upside-down picture would swap the two colours checked
    // below.
    for (int y = 10; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            picture.setPixel(x, y, qRgb(0, 0, 255));
    auto item = std::make_shared<CardLayoutItem>();
    item->image = picture;
    TestCardView view;
    view.load({item});
    const QImage image = view.render();
    // The row starts at the top inset of 10 points.
    EXPECT_EQ(image.pixel(15, 12), qRgb(255, 0, 0));
    // From its top at 10 the picture's red half covers rows 10 to 19 and the blue half 20 to 29,
    // so rows 12 and 27 lie well inside their halves.
    EXPECT_EQ(image.pixel(15, 27), qRgb(0, 0, 255));
}

TEST(CardLayoutDrawing, PaymentCardScreenshot)
{
    TestCardView view(&TextMeasurer::qt());
    view.color = QColor(40, 70, 140);
    auto brand = textItem(QStringLiteral("Visa Gold"), 2, 1);
    brand->minHeight = 55;
    brand->endOfRow = true;
    auto number = textItem(QStringLiteral("4929 1234 5678 9012"), 1, 2);
    number->isCreditCardNumber = true;
    number->endOfRow = true;
    auto expires = labelledItem(QStringLiteral("Expires"), QStringLiteral("09/29"), 4);
    // Not ending the row here puts the PIN beside the expiry date.
    expires->endOfRow = false;
    expires->tableAlignment = true;
    auto pin = labelledItem(QStringLiteral("PIN"), QStringLiteral("4711"), 4);
    pin->dataType = 1;
    pin->tableAlignment = true;
    auto name = labelledItem(QStringLiteral("Name"), QStringLiteral("ANNA K. EXAMPLE"), 4);
    auto site = labelledItem(QStringLiteral("Web"), QStringLiteral("bank.example"), 4);
    site->isLink = true;
    CardLayout& layout = view.load({brand, number, expires, pin, name, site});
    layout.setTextColor(Qt::white);
    layout.setEmbossColor(QColor(0, 0, 0, 255));
    // A negative height puts the dark copy above the white text, the reverse of the light edge
    // below dark text.
    layout.setEmbossOffset(QSizeF(0, -1));
    for (const auto& row : layout.rows())
        EXPECT_FALSE(row->bounds().isEmpty());
    view.show();
    QString path;
    // No pixels are compared here: the test asks for non-empty rows and a successful grab, and the
    // look is judged from the picture.
    EXPECT_TRUE(apptesting::grabToPng(view, QStringLiteral("card_layout_payment_card"), &path)) << path.toStdString();
}
