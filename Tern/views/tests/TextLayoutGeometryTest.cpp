/*
 * Checks the rectangles and lines computed for block backgrounds, quote stripes and thematic
 * breaks, and what the layout managers paint from them. The geometry tests pass hand-made line
 * fragments to free functions and compare exact coordinates. The drawing tests put lines and
 * attribute runs into a scripted source, draw into a white image and read single pixels beside the
 * glyphs.
 */
#include "Tern/views/TernLayoutManager.h"

#include "Tern/TextDocumentConversion.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace tern;

namespace {

// Rows of 20 points; the glyphs use 2 to 18 of each, from x = 30 to x = 130.
LineFragment line(int row, qsizetype start, qsizetype length, double padding = 0)
{
    return {QRectF(0, 20 * row, 400, 20), QRectF(30, 20 * row + 2, 100, 16), padding, {start, length}};
}

// Runs and fragments given by the test.
class ScriptedSource : public TextLayoutSource {
public:
    std::vector<LineFragment> lines;
    std::vector<std::pair<int, std::pair<QVariant, TextRange>>> runs;

    // Returns whole fragments, not cut to the range. Ranges are half-open: for characters 5 to 15,
    // a line covering 0 to 5 only touches and is left out.
    std::vector<LineFragment> lineFragments(TextRange characters) const override
    {
        std::vector<LineFragment> found;
        for (const LineFragment& l : lines) {
            if (l.characters.location < characters.end() && characters.location < l.characters.end())
                found.push_back(l);
        }
        return found;
    }
    // Unlike the fragments, runs come back cut to the asked range: 0 to 15 asked for 5 to 15 gives
    // location 5, length 10.
    std::vector<std::pair<QVariant, TextRange>> propertyRuns(int property, TextRange characters) const override
    {
        std::vector<std::pair<QVariant, TextRange>> found;
        for (const auto& [p, run] : runs) {
            const qsizetype from = std::max(run.second.location, characters.location);
            const qsizetype to = std::min(run.second.end(), characters.end());
            if (p == property && from < to)
                found.emplace_back(run.first, TextRange{from, to - from});
        }
        return found;
    }
};

} // namespace

TEST(TextLayoutGeometry, CodePanelOfOneAndOfThreeLines)
{
    const double i = 6;
    const QPointF o(3, 4);
    const auto one = blockBackgroundRects({line(0, 0, 5, 1)}, {{0, 5}}, i, o);
    ASSERT_EQ(one.size(), 1u);
    // Padding moves only the left edge, 30 + 1 - 6 + 3 = 28; the right edge stays at 400 plus the
    // offset, 403.
    EXPECT_EQ(one[0], QRectF(30 + 1 - i + 3, 2 - i + 4, 400 - (30 + 1 - i), 16 + 2 * i));

    // The inset goes only above the first line and below the last. Later panels start at their
    // fragment's top, 20 and 40, not at the glyphs' 22 and 42.
    const auto three = blockBackgroundRects({line(0, 0, 5), line(1, 5, 5), line(2, 10, 5)}, {{0, 15}}, i, {});
    ASSERT_EQ(three.size(), 3u);
    EXPECT_EQ(three[0].top(), 2 - i);
    EXPECT_EQ(three[0].bottom(), 18);
    EXPECT_EQ(three[1].top(), 20);
    EXPECT_EQ(three[1].bottom(), 38);
    EXPECT_EQ(three[2].top(), 40);
    EXPECT_EQ(three[2].bottom(), 58 + i);
    EXPECT_EQ(three[1].left(), 30 - i);
    EXPECT_EQ(three[1].right(), 400);
}

TEST(TextLayoutGeometry, APanelClippedToTheDrawnCharactersGetsItsTopInsetThere)
{
    // The block spans characters 0 to 15; only 5 onwards are drawn.
    ScriptedSource source;
    source.lines = {line(0, 0, 5), line(1, 5, 5), line(2, 10, 5)};
    source.runs = {{blockBackgroundColorProperty,
                    {QVariant::fromValue(BlockBackgroundColorAttribute{Qt::yellow, 6}), TextRange{0, 15}}}};
    QImage image(400, 80, QImage::Format_ARGB32);
    image.fill(Qt::white);
    TernLayoutManager().drawGlyphs(&image, source, {5, 10}, {}, [] {});
    EXPECT_EQ(image.pixelColor(200, 20 - 3), QColor(Qt::yellow));
    EXPECT_EQ(image.pixelColor(200, 10), QColor(Qt::white));
}

TEST(TextLayoutGeometry, MergeAdjacentRanges)
{
    // Input order does not matter: 0 to 5 and 5 to 7 touch and join, while the gap from 7 to 9
    // keeps the last range apart.
    EXPECT_EQ(mergeAdjacentRanges({{5, 2}, {0, 5}, {9, 1}}), (std::vector<TextRange>{{0, 7}, {9, 1}}));
}

TEST(TextLayoutGeometry, QuoteStripesAndRule)
{
    const QuoteStripeAttribute stripes{Qt::green, 4, 8, {0, 12}};
    // Rectangles come line by line, then stripe by stripe, so index 3 is the second stripe of the
    // second line.
    const auto rects = quoteStripeRects({line(0, 0, 3, 2), line(1, 3, 3, 2)}, stripes, {1, 0});
    ASSERT_EQ(rects.size(), 4u);
    EXPECT_EQ(rects[0], QRectF(0 + 2 + 0 + 1, 0, 4, 20));
    EXPECT_EQ(rects[1], QRectF(12 + 2 + 0 + 1, 0, 4, 20));
    EXPECT_EQ(rects[3], QRectF(12 + 2 + 0 + 1, 20, 4, 20));

    LineFragment rule = line(1, 0, 2, 5);
    rule.usedRect.moveLeft(0);
    EXPECT_EQ(thematicBreakLine(rule, {}), QLineF(5, 30, 400, 30));
}

TEST(TextLayoutGeometry, ValuesOfAnotherTypeAndNoDeviceDrawOnlyTheText)
{
    ScriptedSource source;
    source.lines = {line(0, 0, 5)};
    source.runs = {{quoteStripeProperty, {QVariant(QStringLiteral("not stripes")), TextRange{0, 5}}},
                   {thematicBreakProperty, {QVariant::fromValue(ThematicBreakAttribute{3, Qt::red}), TextRange{0, 5}}}};
    QImage image(400, 20, QImage::Format_ARGB32);
    image.fill(Qt::white);
    int drawn = 0;
    TernLayoutManager().drawGlyphs(&image, source, {0, 5}, {}, [&] { ++drawn; });
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(image.pixelColor(1, 5), QColor(Qt::white));  // no stripe
    EXPECT_EQ(image.pixelColor(200, 10), QColor(Qt::red)); // the rule

    // Without a device nothing is painted, but the text callback must still run once per call,
    // taking the count from 1 to 3.
    TernLayoutManager().drawGlyphs(nullptr, source, {0, 5}, {}, [&] { ++drawn; });
    TernDebugLayoutManager().drawGlyphs(nullptr, source, {0, 5}, {}, [&] { ++drawn; });
    EXPECT_EQ(drawn, 3);
}
