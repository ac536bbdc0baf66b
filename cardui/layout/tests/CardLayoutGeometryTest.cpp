/*
 * Checks where a card layout puts its rows and cells and which points hit them, mostly by
 * comparing exact rectangles. Where a view is involved, a test builds items, passes them to
 * TestCardView::load, which lays them out in 312 by 184 points, and then reads the bounds or lays
 * one row or cell out again in a rectangle of its own. The figures rest on the fixed-advance
 * measurer, in which a character of the 12-point font is 6 points wide. Row bounds are relative to
 * the card, cell bounds to the row and text bounds to the cell. A reference to a layout, row or
 * cell is good only until the view's next load.
 */
#include "LayoutTestSupport.h"

#include "cardui/layout/CardLayoutHiddenCell.h"
#include "cardui/layout/CardLayoutImageCell.h"
#include "cardui/layout/CardLayoutTextCell.h"

#include <gtest/gtest.h>

#include <QPushButton>

using namespace layouttesting;
using Items = std::vector<std::shared_ptr<CardLayoutItem>>;

namespace {

// An item of the 12-point font whose row is at least that high; it ends its row.
std::shared_ptr<CardLayoutItem> rowOfHeight(int height)
{
    // One character is a single line of 12 points, so from 12 up minHeight alone decides how high
    // the row gets.
    auto item = textItem(QStringLiteral("x"));
    item->minHeight = height;
    item->endOfRow = true;
    return item;
}

// Cells of the 16-point font (8 points a character) in one row of 300 points.
CardLayoutRow& rowOf(TestCardView& view, const std::vector<std::pair<int, int>>& widthsAndAlignments)
{
    // Widths should be multiples of 8, because the division drops the remainder: 120 gives 15
    // characters, but 44 would give 5 and a cell of only 40. No item ends the row, so all of them
    // share one.
    Items items;
    for (const auto& [width, alignment] : widthsAndAlignments)
        items.push_back(textItem(QString(width / 8, u'w'), 1, alignment));
    CardLayout& layout = view.load(items);
    CardLayoutRow& row = *layout.rows().front();
    // The load has already laid the row out inside the card's insets, 292 points wide. This second
    // pass replaces that with 300 points from the origin, so the expected starts need no offset.
    row.layoutInBounds(QRectF(0, 0, 300, 100));
    return row;
}

std::vector<qreal> cellStarts(const CardLayoutRow& row)
{
    std::vector<qreal> starts;
    for (const auto& cell : row.cells())
        starts.push_back(cell->bounds().x());
    return starts;
}

// The cast to a reference throws std::bad_cast when the cell is of another kind, which fails the
// test. The indexes are not checked, so a test must know that the row and cell exist.
const CardLayoutTextCell& textCell(const CardLayout& layout, size_t row, size_t cell = 0)
{
    return dynamic_cast<const CardLayoutTextCell&>(*layout.rows()[row]->cells()[cell]);
}

} // namespace

// The rows need 31 + 15 + 15 = 61 of the 164 points between the insets of 10. The spare 103 is
// divided by the three rows and cut to 34, so the second row starts at 10 + 31 + 34 = 75 and the
// third at 75 + 15 + 34 = 124. The last share stays below the last row.
TEST(CardLayoutVertical, SpreadsTheSpareHeightBetweenTheRows)
{
    TestCardView view;
    CardLayout& layout = view.load({rowOfHeight(31), rowOfHeight(15), rowOfHeight(15)});
    ASSERT_EQ(layout.rows().size(), 3u);
    EXPECT_EQ(layout.rows()[0]->bounds(), QRectF(10, 10, 292, 31));
    EXPECT_EQ(layout.rows()[1]->bounds(), QRectF(10, 75, 292, 15));
    EXPECT_EQ(layout.rows()[2]->bounds(), QRectF(10, 124, 292, 15));
}

TEST(CardLayoutVertical, HidesRowsThatDoNotFit)
{
    TestCardView view;
    // 200 is more than the 164 points there are, and the 15-point row after it is hidden with it,
    // although it would fit alone. The next load destroys this layout, so tooTall must not be used
    // after that.
    CardLayout& tooTall = view.load({rowOfHeight(200), rowOfHeight(15)});
    for (const auto& row : tooTall.rows())
        EXPECT_EQ(row->bounds(), QRectF());

    // The second row does not fit; the third would, but stays hidden.
    CardLayout& layout = view.load({rowOfHeight(100), rowOfHeight(100), rowOfHeight(10)});
    EXPECT_EQ(layout.rows()[0]->bounds(), QRectF(10, 10, 292, 100));
    EXPECT_EQ(layout.rows()[1]->bounds(), QRectF());
    EXPECT_EQ(layout.rows()[2]->bounds(), QRectF());
}

// The row leaves 144 points spare, and none of them may go above it.
TEST(CardLayoutVertical, OneRowStaysAtTheTopInset)
{
    TestCardView view;
    CardLayout& layout = view.load({rowOfHeight(20)});
    EXPECT_EQ(layout.rows()[0]->bounds().y(), 10);
}

TEST(CardLayoutVertical, NoItemsMeansNoRowsAndNothingToDrawOrHit)
{
    TestCardView view;
    CardLayout& layout = view.load({});
    EXPECT_TRUE(layout.rows().empty());
    const QImage image = view.render();
    // The blank is a copy of the rendered image, so size and format match and only pixels can
    // differ. Filling it detaches the copy and leaves the rendered image as it was.
    EXPECT_EQ(image, [&] {
        QImage blank(image);
        blank.fill(Qt::transparent);
        return blank;
    }());
    EXPECT_FALSE(layout.handleTouchAtPoint(QPointF(100, 100), QRectF(0, 0, 312, 184)));
    EXPECT_EQ(layout.cellAtPoint(QPointF(100, 100), QRectF(0, 0, 312, 184)), nullptr);
}

// The flag closes a row after its item; on the last item it must not open another one.
TEST(CardLayoutVertical, AnEndOfRowLastItemLeavesNoEmptyRow)
{
    TestCardView view;
    auto first = textItem(QStringLiteral("a"));
    auto second = textItem(QStringLiteral("b"));
    second->endOfRow = true;
    CardLayout& layout = view.load({first, second});
    ASSERT_EQ(layout.rows().size(), 1u);
    EXPECT_EQ(layout.rows()[0]->cells().size(), 2u);
}

// The first load has no earlier layout to release. The second destroys the first layout, which
// calls the view once, and the empty layout is still alive when the count is read.
TEST(CardLayoutVertical, ReleasingTheLayoutRemovesTheViewsTrackingAreas)
{
    TestCardView view;
    view.load({textItem(QStringLiteral("a"))});
    view.load({});
    EXPECT_EQ(view.trackingRemovals, 1);
}

TEST(CardLayoutRowWidth, SharesTheWidthInSlotsOrPacked)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> cells;
        std::vector<qreal> starts;
    };
    // In a row of 300, three cells get slots of 100, so a centred 40 starts at 100 + 30 = 130. A
    // cell of 120 exceeds its slot and the cells are packed: 100 points are spare and each gap is
    // 33, giving 40 + 33 = 73 and 73 + 120 + 33 = 226. With a centred first cell there are four
    // gaps of 25, hence 25, 170 and 235. A centred cell before a right-aligned one has 110 on
    // either side, half of the spare 220.
    const std::vector<Case> cases = {
        {"every cell fits its slot", {{40, 0}, {40, 2}, {40, 0}}, {0, 130, 200}},
        {"a wide centred cell packs the row", {{40, 0}, {120, 2}, {40, 0}}, {0, 73, 226}},
        {"a lone right-aligned cell", {{40, 1}}, {260}},
        {"left-aligned cells are a blank apart", {{40, 0}, {40, 0}}, {0, 46}},
        {"a centred first cell gets a gap before it", {{120, 2}, {40, 0}, {40, 0}}, {25, 170, 235}},
        {"a right-aligned last cell goes to the edge", {{40, 2}, {40, 1}}, {110, 260}},
    };
    for (const Case& c : cases) {
        TestCardView view;
        EXPECT_EQ(cellStarts(rowOf(view, c.cells)), c.starts) << c.name;
    }
}

// The images ask for 400 of the 300 points, so each width is multiplied by 0.75, from 200 to 150.
// The height stays 10, and the second cell still starts at 200, the unscaled width of the first.
TEST(CardLayoutRowWidth, CellsWiderThanTheRowAreScaledInPlace)
{
    TestCardView view;
    Items items;
    for (int alignment : {2, 0}) {
        auto item = std::make_shared<CardLayoutItem>();
        item->image = QImage(200, 10, QImage::Format_ARGB32);
        item->textAlignment = alignment;
        items.push_back(item);
    }
    CardLayout& layout = view.load(items);
    CardLayoutRow& row = *layout.rows().front();
    row.layoutInBounds(QRectF(0, 0, 300, 100));
    EXPECT_EQ(row.cells()[0]->bounds(), QRectF(0, 0, 150, 10));
    EXPECT_EQ(row.cells()[1]->bounds(), QRectF(200, 0, 150, 10));
}

TEST(CardLayoutRowWidth, TextCellsTooWideTogetherShareTheRowAndNoValueRunsPastIt)
{
    TestCardView view;
    // 6 points a character at 12 points: "Account Number: " + 40 digits ask for 336, "Type: Checking" 84.
    auto number = labelledItem(QStringLiteral("Account Number"), QString(40, u'7'));
    // labelledItem ends its row by default; this puts both items in one row, where they must
    // compete for the width.
    number->endOfRow = false;
    CardLayout& layout = view.load({number, labelledItem(QStringLiteral("Type"), QStringLiteral("Checking"))});
    CardLayoutRow& row = *layout.rows().front();
    row.layoutInBounds(QRectF(0, 0, 300, 100));
    const CardLayoutTextCell& first = textCell(layout, 0, 0);
    const CardLayoutTextCell& type = textCell(layout, 0, 1);
    // The shorter keeps what it asks for (and a point to spare); the other gets the rest less one
    // blank between them, 209, and its value, too wide at 12 points for the 113 beside its label
    // (and for the whole 209 under it), breaks into lines of 18 characters.
    EXPECT_EQ(type.bounds().width(), 84);
    EXPECT_TRUE(first.valueWraps());
    EXPECT_FALSE(first.labelAbove());
    // The value starts after the label's 96 points. 18 characters take 108 of the 113 left, and 40
    // digits then need three lines of 12, which is 36.
    EXPECT_EQ(first.textBounds(), QRectF(96, 0, 108, 36));
    EXPECT_EQ(first.bounds(), QRectF(0, 0, 204, 36));
    // The second cell follows the width the first really uses, 204 plus a blank of 6, and not the
    // 209 it was offered.
    EXPECT_EQ(type.bounds().x(), 210);
    EXPECT_LE(type.bounds().right(), 300);
    EXPECT_FALSE(type.valueWraps());
}

TEST(CardLayoutTextCell, AValueWithNoRoomBesideALongLabelGoesUnderIt)
{
    TestCardView view;
    CardLayout& layout =
        view.load({labelledItem(QStringLiteral("Outgoing SMTP Server"), QStringLiteral("smtp.example.com"))});
    CardLayoutRow& row = *layout.rows().front();
    // "Outgoing SMTP Server: " takes 132 of 150, leaving 18 for 96.
    row.layoutInBounds(QRectF(0, 0, 150, 100));
    const CardLayoutTextCell& cell = textCell(layout, 0);
    EXPECT_TRUE(cell.labelAbove());
    EXPECT_FALSE(cell.valueWraps());
    // The label's bounds leave out the blank after the colon: 21 characters make 126, not 132. The
    // value goes one line of 12 lower, and the cell is as wide as the wider of the two.
    EXPECT_EQ(cell.labelBounds(), QRectF(0, 0, 126, 12));
    EXPECT_EQ(cell.textBounds(), QRectF(0, 12, 96, 12));
    EXPECT_EQ(cell.bounds().size(), QSizeF(126, 24));
    // With room beside the label it stays there.
    row.layoutInBounds(QRectF(0, 0, 300, 100));
    // 132 + 96 = 228 fits in 300. The same cell object is laid out twice, so this also shows that
    // the choice is made anew in each pass and not kept from the narrow one.
    EXPECT_FALSE(cell.labelAbove());
    EXPECT_EQ(cell.textBounds(), QRectF(132, 0, 96, 12));
}

TEST(CardLayoutRowBaseline, ShallowerCellsMoveUpAndTheRowIsAsHighAsItsTallest)
{
    TestCardView view;
    // Descenders: -3 for the 12-point font, -6 for the 26-point one.
    CardLayout& layout = view.load({textItem(QStringLiteral("small")), textItem(QStringLiteral("LARGE"), 2)});
    CardLayoutRow& row = *layout.rows().front();
    row.layoutInBounds(QRectF(0, 0, 300, 100));
    // The smaller text's y is the difference of the descenders, 3 - 6 = -3, while the deepest cell
    // stays at 0. The shift adds nothing to the row, whose height is the larger font's 26.
    EXPECT_EQ(row.cells()[0]->bounds().y(), -3);
    EXPECT_EQ(row.cells()[1]->bounds().y(), 0);
    EXPECT_EQ(row.bounds().height(), 26);
}

// Label alignment 4 makes rows share a label column as wide as the widest label, so a change to
// one label can move the values of other rows.
TEST(CardLayoutColumns, SingleCellRowsInALabelColumnStartTheirValuesTogether)
{
    TestCardView view;
    CardLayout& layout = view.load({labelledItem(QStringLiteral("Name"), QStringLiteral("Ann"), 4),
                                    labelledItem(QStringLiteral("Number"), QStringLiteral("42"), 4)});
    // "Number:" is 42 wide, a blank 6.
    for (size_t row = 0; row < 2; ++row)
        EXPECT_EQ(textCell(layout, row).textBounds().x(), 48) << row;
    // "Name:" is 30 wide and ends at the column's right edge, 42, so it starts at 12.
    EXPECT_EQ(textCell(layout, 0).labelBounds().x(), 42 - 30);
}

TEST(CardLayoutColumns, TableCellsLineUpColumnByColumn)
{
    TestCardView view;
    Items items;
    // This makes two rows, "A" with "Longer" and "Street" with "B". The size is read before the
    // item is added, so the second and fourth items end their rows.
    for (const char* label : {"A", "Longer", "Street", "B"}) {
        auto item = labelledItem(QString::fromLatin1(label), QStringLiteral("v"), 4);
        item->tableAlignment = true;
        item->endOfRow = items.size() % 2 == 1;
        items.push_back(item);
    }
    CardLayout& layout = view.load(items);
    ASSERT_EQ(layout.rows().size(), 2u);
    // The widest label of each column, 42 points, is in a different row, so each column has to be
    // measured over both rows. The value then starts at 42 + 6 = 48 from the left edge of its own
    // cell.
    for (size_t row = 0; row < 2; ++row)
        for (size_t cell = 0; cell < 2; ++cell)
            EXPECT_EQ(textCell(layout, row, cell).textBounds().x(), 48) << row << cell;
}

// "Ab:" needs only 18 points, but its row has one cell and so joins the width common to such rows:
// 48 for "Longest:", with the value a blank of 6 further on.
TEST(CardLayoutColumns, AOneCellTableRowTakesTheCommonSingleRowWidth)
{
    TestCardView view;
    auto table = labelledItem(QStringLiteral("Ab"), QStringLiteral("v"), 4);
    table->tableAlignment = true;
    CardLayout& layout = view.load({table, labelledItem(QStringLiteral("Longest"), QStringLiteral("v"), 4)});
    EXPECT_EQ(layout.rows()[0]->firstLabelWidth(), 48);
    EXPECT_EQ(textCell(layout, 0).textBounds().x(), 54);
}

TEST(CardLayoutTextCell, AlignsARectangleInAContainersWidth)
{
    const QRectF rect(5, 3, 30, 10);
    const QRectF container(10.7, 0, 101.5, 10);
    // Only x may change; alignments 4 and 5 leave even that alone. For 0, the distance 5.7 is cut
    // to 5, giving 10. For 1, the figures match cutting the 5.7 and the spare 71.5 separately, 5 +
    // 5 + 71 = 81; cutting their sum, 77.2, would give 82. For 2, half the spare, 35.75, is cut to
    // 35, giving 45.
    const std::vector<std::pair<int, qreal>> cases = {{0, 10}, {1, 81}, {2, 45}, {3, 30}, {5, 5}, {4, 5}};
    for (const auto& [alignment, x] : cases) {
        const QRectF aligned = CardLayoutTextCell::alignRect(rect, container, alignment);
        EXPECT_EQ(aligned, QRectF(x, 3, 30, 10)) << alignment;
    }
    // The distance is cut towards zero.
    EXPECT_EQ(CardLayoutTextCell::alignRect(QRectF(10, 0, 5, 5), QRectF(4.5, 0, 5, 5), 0).x(), 5);
}

// The colon is added only when the label has none, and an empty label stays empty instead of
// becoming a lone colon. The cells need no layout or view for this.
TEST(CardLayoutTextCell, LabelsEndInAColon)
{
    CardLayoutTextCell bare(labelledItem(QStringLiteral("Name"), QStringLiteral("v")));
    CardLayoutTextCell colon(labelledItem(QStringLiteral("Name:"), QStringLiteral("v")));
    CardLayoutTextCell none(labelledItem(QString(), QStringLiteral("v")));
    EXPECT_EQ(bare.labelString(), QStringLiteral("Name:"));
    EXPECT_EQ(colon.labelString(), QStringLiteral("Name:"));
    EXPECT_EQ(none.labelString(), QString());
}

TEST(CardLayoutTextCell, MinimumHeightAndShrinking)
{
    TestCardView view;
    auto tall = textItem(QStringLiteral("12"));
    tall->minHeight = 55;
    tall->endOfRow = true;
    // Ten characters of 26 points need 130; at 18 points they take 90.
    auto shrinking = textItem(QStringLiteral("ABCDEFGHIJ"), 2);
    shrinking->endOfRow = true;
    auto tiny = textItem(QStringLiteral("ABCDEFGHIJ"), 2);
    CardLayout& layout = view.load({tall, shrinking, tiny});
    // The text needs 12 points, so the 55 can only come from the item's minimum.
    EXPECT_EQ(layout.rows()[0]->cells()[0]->bounds().height(), 55);

    CardLayoutRow& row = *layout.rows()[1];
    // The room of 92 is chosen to hold the 90 points needed at size 18, while size 19 would
    // already need 95.
    row.layoutInBounds(QRectF(0, 0, 92, 100));
    EXPECT_EQ(textCell(layout, 1).reducedFontSize(), 18);
    EXPECT_EQ(textCell(layout, 1).textBounds().width(), 90);
    // Too wide even at 12 points: broken into lines of three characters rather than cut.
    layout.rows()[2]->layoutInBounds(QRectF(0, 0, 20, 100));
    EXPECT_EQ(textCell(layout, 2).reducedFontSize(), 12);
    EXPECT_TRUE(textCell(layout, 2).valueWraps());
    // 20 / 6 gives three characters a line, 18 wide, and ten characters need four lines of 12.
    EXPECT_EQ(textCell(layout, 2).textBounds(), QRectF(0, 0, 18, 48));
}

// A label set to show does not keep the cell: without a value its bounds are the null rectangle.
TEST(CardLayoutTextCell, AnEmptyValueTakesNoRoom)
{
    TestCardView view;
    CardLayout& layout = view.load({labelledItem(QStringLiteral("Name"), QString()), rowOfHeight(12)});
    EXPECT_EQ(layout.rows()[0]->cells()[0]->bounds(), QRectF());
}

TEST(CardLayoutTextCell, LinkColourFollowsTheCard)
{
    TestCardView view;
    auto link = textItem(QStringLiteral("example.com"));
    link->isLink = true;
    view.load({link});
    const CardLayoutTextCell& cell = textCell(*view.layout(), 0);
    // The cell asks its host for the colour at each call, so the view can be changed here without
    // another layout. A dark card gives the light blue.
    view.color = QColor(20, 20, 60);
    EXPECT_EQ(cell.customLinkColor(), QColor(141, 201, 255));
    // A picture takes precedence over the card colour, which is still the dark one here.
    view.picture = QImage(4, 4, QImage::Format_ARGB32);
    EXPECT_EQ(cell.customLinkColor(), QColor(0, 0, 255));
    view.picture = QImage();
    view.color = QColor(250, 250, 200);
    EXPECT_EQ(cell.customLinkColor(), QColor(0, 0, 255));
    // With neither picture nor colour the link is plain blue, as on a light card.
    view.color.reset();
    EXPECT_EQ(cell.customLinkColor(), QColor(0, 0, 255));
}

TEST(CardLayoutTextCell, ClickingALinkValueReachesTheDelegate)
{
    TestCardView view;
    auto plain = labelledItem(QStringLiteral("Note"), QStringLiteral("text"));
    auto link = labelledItem(QStringLiteral("Site"), QStringLiteral("example.com"));
    link->isLink = true;
    CardLayout& layout = view.load({plain, link});
    const QRectF card(0, 0, 312, 184);
    const CardLayoutTextCell& cell = textCell(layout, 1);
    // Row and cell offsets are added up to turn bounds relative to the cell into a point on the
    // card, which is what both hit tests expect.
    const QPointF origin = layout.rows()[1]->bounds().topLeft() + cell.bounds().topLeft();
    const QPointF onValue = origin + cell.textBounds().center();
    const QPointF onLabel = origin + cell.labelBounds().center();

    EXPECT_FALSE(layout.handleTouchAtPoint(onLabel, card));
    EXPECT_TRUE(view.clicks.empty());
    EXPECT_TRUE(layout.handleTouchAtPoint(onValue, card));
    // load numbers the items from 0, so the link is item 1, and the earlier touch on its label has
    // added no click.
    EXPECT_EQ(view.clicks, std::vector<int>{1});
    EXPECT_EQ(layout.cellAtPoint(onValue, card), link);
    // Picking accepts the label as well as the value, unlike clicking.
    EXPECT_EQ(layout.cellAtPoint(onLabel, card), link);

    // A plain value is picked but not clicked.
    const CardLayoutTextCell& plainCell = textCell(layout, 0);
    const QPointF onPlain =
        layout.rows()[0]->bounds().topLeft() + plainCell.bounds().topLeft() + plainCell.textBounds().center();
    EXPECT_FALSE(layout.handleTouchAtPoint(onPlain, card));
    EXPECT_EQ(layout.cellAtPoint(onPlain, card), plain);
}

TEST(CardLayoutTextCell, WrappingValueIsCutToTheRoom)
{
    TestCardView view;
    auto note = textItem(QString(100, u'n'));
    note->textWraps = true;
    CardLayout& layout = view.load({note});
    CardLayoutRow& row = *layout.rows()[0];
    row.layoutInBounds(QRectF(0, 0, 60, 30));
    // Ten characters a line, ten lines of 12 points, cut to the 30 points there are.
    EXPECT_EQ(textCell(layout, 0).textBounds(), QRectF(0, 0, 60, 30));
}

TEST(CardLayoutHiddenCell, ButtonAndValueFollowTheLabelColumn)
{
    TestCardView view;
    auto columnar = labelledItem(QStringLiteral("PIN"), QStringLiteral("1234"), 4);
    columnar->dataType = 1;
    auto plain = labelledItem(QStringLiteral("PIN"), QStringLiteral("1234"));
    plain->dataType = 1;
    CardLayout& layout = view.load({columnar, plain});
    // A dataType of 1 is what makes the layout create a hidden cell; for another kind this cast
    // would throw.
    auto& withColumn = dynamic_cast<CardLayoutHiddenCell&>(*layout.rows()[0]->cells()[0]);
    auto& without = dynamic_cast<CardLayoutHiddenCell&>(*layout.rows()[1]->cells()[0]);
    // Label font: 12 points, a blank 6.
    EXPECT_EQ(CardLayoutHiddenCell(columnar).columnarLabelWidth(), 60);
    // The width has to be set before the layout pass that uses it. The 60-point button then ends
    // at the column's edge, 100, and the value follows a blank later.
    withColumn.setColumnarLabelWidth(100);
    withColumn.layoutInBounds(QRectF(0, 0, 292, 50));
    EXPECT_EQ(withColumn.buttonBounds().x(), 40);
    EXPECT_EQ(withColumn.buttonBounds().right(), 100);
    EXPECT_EQ(withColumn.textBounds().x(), 106);
    without.setColumnarLabelWidth(100);
    without.layoutInBounds(QRectF(0, 0, 292, 50));
    // Without label alignment 4 the width passed in is ignored: the button starts at 0 and the
    // value at 60 + 6.
    EXPECT_EQ(without.columnarLabelWidth(), 0);
    EXPECT_EQ(without.buttonBounds().x(), 0);
    EXPECT_EQ(without.buttonBounds().width(), 60);
    EXPECT_EQ(without.textBounds().x(), 66);
    ASSERT_NE(without.button(), nullptr);
    EXPECT_EQ(without.button()->size(), QSize(60, 25));
}

// The button is a real widget on the view, so an empty cell must not leave one behind; button()
// stays null.
TEST(CardLayoutHiddenCell, AnEmptyValueTakesNoRoomAndPlacesNoButton)
{
    TestCardView view;
    auto empty = labelledItem(QStringLiteral("PIN"), QString());
    empty->dataType = 1;
    CardLayout& layout = view.load({empty});
    auto& cell = dynamic_cast<CardLayoutHiddenCell&>(*layout.rows()[0]->cells()[0]);
    EXPECT_EQ(cell.bounds(), QRectF());
    EXPECT_EQ(cell.button(), nullptr);
}

TEST(CardLayoutHiddenCell, PicksTheItemOnTheValueOnly)
{
    TestCardView view;
    auto hidden = labelledItem(QStringLiteral("Password"), QStringLiteral("hunter2"));
    hidden->dataType = 1;
    CardLayout& layout = view.load({hidden});
    auto& cell = dynamic_cast<CardLayoutHiddenCell&>(*layout.rows()[0]->cells()[0]);
    const QRectF card(0, 0, 312, 184);
    const QPointF origin = layout.rows()[0]->bounds().topLeft() + cell.bounds().topLeft();
    // The first pass tests the hidden value and the second the shown one, as toggleButton flips
    // the state at the end of each. The points are computed inside the loop so that they follow
    // any bounds the toggle changes.
    for (bool shown : {false, true}) {
        EXPECT_EQ(cell.showValue(), shown);
        EXPECT_EQ(layout.cellAtPoint(origin + cell.textBounds().center(), card), hidden);
        // One point inside the label frame's left edge, at the height of the value, so only the
        // horizontal position can rule it out.
        const QPointF onLabelFrame = origin + QPointF(cell.labelFrameBounds().x() + 1, cell.textBounds().center().y());
        EXPECT_EQ(layout.cellAtPoint(onLabelFrame, card), nullptr);
        EXPECT_EQ(layout.cellAtPoint(origin + cell.buttonBounds().center(), card), nullptr);
        cell.toggleButton();
    }
}

// The cell takes only its position from the rectangle; room of 10 by 10 does not shrink the 30 by
// 20 image.
TEST(CardLayoutImageCell, IsAsLargeAsItsImage)
{
    auto item = std::make_shared<CardLayoutItem>();
    item->image = QImage(30, 20, QImage::Format_ARGB32);
    CardLayoutImageCell cell(item);
    cell.layoutInBounds(QRectF(5, 6, 300, 100));
    EXPECT_EQ(cell.bounds(), QRectF(5, 6, 30, 20));
    cell.layoutInBounds(QRectF(0, 0, 10, 10));
    EXPECT_EQ(cell.bounds(), QRectF(0, 0, 30, 20));
}
