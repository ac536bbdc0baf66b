/*
 * Lays out and draws a card field made of an optional label and a value, and answers clicks and
 * hit tests on it. layoutInBounds has to run first: it picks the fonts, measures both texts in
 * coordinates that start at the cell's own corner, and leaves two rectangles, the value's size and
 * the wrap flag in members. The drawing and point methods read these and shift them by the cell's
 * absolute corner. Text scale and label column width are set from outside and take effect at the
 * next layout.
 */
#include "cardui/layout/CardLayoutTextCell.h"

#include "appkit/widgets/FitInWidth.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutHost.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QPainter>

#include <algorithm>

namespace {

// The floor at text scale 1. layoutInBounds multiplies it by the scale, so at 0.5 a value may go
// down to 6 points.
constexpr qreal kMinimumFontSize = 12.0;

// The text drawn from the rectangle's top-left corner and clipped to it.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, bool wraps)
{
    if (wraps)
        drawWrappedText(painter, rect, text);
    else
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
}

} // namespace

CardLayoutTextCell::CardLayoutTextCell(std::shared_ptr<CardLayoutItem> item) : m_item(std::move(item))
{
    if (m_item->showLabel)
        setLabelString(m_item->label);
}

void CardLayoutTextCell::setLabelString(const QString& label)
{
    // An empty label stays empty instead of becoming a lone colon.
    m_labelString = !label.isEmpty() && !label.endsWith(u':') ? label + u':' : label;
}

QFont CardLayoutTextCell::valueFont() const
{
    // A reduced size of 0 means that the value kept its full size.
    return m_reducedFontSize > 0 ? fontWithSize(m_textFont, m_reducedFontSize) : m_textFont;
}

void CardLayoutTextCell::setTextScale(qreal scale) { m_textScale = scale; }

QFont CardLayoutTextCell::scaled(const QFont& font) const
{
    // Scales downward only: 20 points become 16 at a scale of 0.8 and stay 20 at 1.2.
    return m_textScale < 1 ? fontWithSize(font, fontSize(font) * m_textScale) : font;
}

int CardLayoutTextCell::textAlignment() const { return m_item->textAlignment; }

bool CardLayoutTextCell::narrows() const { return !m_item->text.isEmpty(); }

bool CardLayoutTextCell::isTableJustified() const { return m_item->tableAlignment; }

int CardLayoutTextCell::columnarLabelWidth() const
{
    if (m_item->labelAlignment != CardLayoutAlignment::kLabelColumn)
        return 0;
    // An assigned width wins over the label's own, so asking again after setColumnarLabelWidth
    // gives the column and not the narrower label.
    if (m_columnarLabelWidth > 0)
        return m_columnarLabelWidth;
    CardLayout* layout = m_item->layout;
    if (!layout)
        return 0;
    // Measured at the unscaled size. Before the first layout the cell holds no label font yet, so
    // the layout is asked for it.
    const QFont& font = m_hasLabelFont ? m_labelFont : layout->labelFontForItem(*m_item);
    return wholePart(layout->measurer().lineSize(m_labelString, font).width());
}

void CardLayoutTextCell::setColumnarLabelWidth(int width)
{
    // For other label alignments the width stays 0, which makes the layout start the value right
    // after the label itself.
    if (m_item->labelAlignment == CardLayoutAlignment::kLabelColumn)
        m_columnarLabelWidth = width;
}

QRectF CardLayoutTextCell::alignRect(const QRectF& rect, const QRectF& container, int alignment)
{
    // For a rectangle at x 0, 30 wide, in a container at x 10, 100 wide, start is 10 and spare 70:
    // left gives x 10, right 80, centred 45 and indented 30. A rectangle wider than its container
    // has a negative spare, so right and centred push it out past the left edge.
    const int start = wholePart(container.x() - rect.x());
    const int spare = wholePart(container.width() - rect.width());
    switch (alignment) {
    case CardLayoutAlignment::kLeft: return rect.translated(start, 0);
    case CardLayoutAlignment::kRight: return rect.translated(start + spare, 0);
    case CardLayoutAlignment::kCentred: return rect.translated(start + spare / 2, 0);
    case CardLayoutAlignment::kIndented: return rect.translated(start + 20, 0);
    default: return rect;
    }
}

QColor CardLayoutTextCell::customLinkColor() const
{
    const QColor blue(0, 0, 255);
    CardLayoutHost* view = m_item->layout ? m_item->layout->view() : nullptr;
    // Behind a picture the card colour does not tell what lies under the text, so it is not
    // consulted.
    if (!view || !view->cardPicture().isNull())
        return blue;
    const std::optional<QColor> card = view->cardColor();
    if (!card || !card->isValid())
        return blue;
    const QColor rgb = card->toRgb();
    // Brightness from 0 to 1 with green weighing most. A card of (40, 70, 140) comes to about 0.27
    // and gets the light blue, one of (200, 200, 200) to about 0.78 and keeps the blue.
    const double brightness = (rgb.redF() * 299 + rgb.greenF() * 587 + rgb.blueF() * 114) / 1000;
    return brightness < 0.5 ? QColor(141, 201, 255) : blue;
}

void CardLayoutTextCell::layoutInBounds(const QRectF& rect)
{
    m_bounds = QRectF(rect.x(), rect.y(), std::max<qreal>(rect.width(), 0), rect.height());
    const QRectF work(0, 0, m_bounds.width(), rect.height());
    const CardLayoutItem& item = *m_item;
    // Without a value the whole cell collapses, its label included.
    if (item.text.isEmpty()) {
        m_bounds = QRectF();
        return;
    }
    CardLayout& layout = *item.layout;
    const TextMeasurer& measurer = layout.measurer();
    // The label font is fetched once and kept unscaled. The shown font is derived from it anew on
    // each pass, so that scales do not multiply over repeated layouts.
    if (!m_hasLabelFont) {
        m_labelFont = layout.labelFontForItem(item);
        m_hasLabelFont = true;
    }
    m_shownLabelFont = scaled(m_labelFont);
    m_textFont = layout.textFontForItem(item);
    // In a compact row the value starts smaller, and may get smaller still.
    const QFont startFont = scaled(m_textFont);
    const qreal smallest = kMinimumFontSize * m_textScale;
    // Cleared on each pass, because the branches below write it only when the size differs from
    // the full one. A size left from a narrower layout would otherwise stay in force.
    m_reducedFontSize = 0;
    m_valueWraps = item.textWraps;

    // The label first: a value beside it is fitted into the room the label leaves.
    QSizeF label;
    qreal valueX = 0;
    if (item.showLabel) {
        label = measurer.lineSize(m_labelString, m_shownLabelFont);
        const qreal labelWidth = std::min(work.width(), label.width());
        m_labelBounds = QRectF(0, 0, labelWidth, label.height());
        int column = wholePart(labelWidth);
        // In a label column the label ends flush with the column: with a column of 60 and a label
        // 45 wide, the label sits at x 15 and the value starts at 60 plus one blank.
        if (m_columnarLabelWidth >= 1) {
            m_labelBounds.moveLeft(m_columnarLabelWidth - labelWidth);
            column = m_columnarLabelWidth;
        }
        if (!item.verticalOrientation)
            valueX = column + measurer.lineSize(QStringLiteral(" "), m_shownLabelFont).width();
    }
    qreal room = std::max<qreal>(work.width() - valueX, 0);
    m_labelAbove = item.showLabel && item.verticalOrientation;

    qreal textWidth = 0;
    qreal textHeight = 0;
    if (item.textWraps) {
        const QSizeF measured = measurer.wrappedSize(item.text, startFont, room);
        // Nothing was fitted here, yet the compact size must be recorded, or the value would be
        // drawn at full size in a rectangle measured for the smaller font.
        if (m_textScale < 1)
            m_reducedFontSize = fontSize(startFont);
        textWidth = std::min(room, measured.width());
        textHeight = std::min(measured.height(), work.height());
    } else {
        // Shrunk to fit, and broken into lines where even the smallest size is too wide.
        FittedText fitted = fitInWidth(item.text, startFont, smallest, room, measurer);
        // Rather than in lines beside a long label, the value goes under it when the whole width
        // takes it on one line, or when the label leaves it less than half.
        if (fitted.wraps && valueX > 0) {
            const FittedText under = fitInWidth(item.text, startFont, smallest, work.width(), measurer);
            // In a width of 200, a value starting at 120 has a room of 80, less than half, and
            // goes under the label even if it needs several lines there too. One starting at 60
            // has 140 and goes under only if one line is then enough.
            if (!under.wraps || room < work.width() / 2) {
                fitted = under;
                m_labelAbove = true;
                m_labelBounds.moveLeft(0);
                valueX = 0;
                room = work.width();
            }
        }
        // Compared with the item's full size and not the starting one, so a compact row records
        // its scaled size even when the value fitted at once.
        if (fitted.actualFontSize != fontSize(m_textFont))
            m_reducedFontSize = fitted.actualFontSize;
        m_valueWraps = fitted.wraps;
        textWidth = std::min(room, fitted.size.width());
        textHeight = fitted.size.height();
    }
    m_textBounds = QRectF(valueX, 0, textWidth, textHeight);
    const int height = wholePart(textHeight);
    const int textDescender = wholePart(measurer.descender(startFont));

    qreal cellWidth = 0;
    qreal cellHeight = height;
    if (!item.showLabel) {
        cellWidth = wholePart(textWidth);
        m_descender = std::min(textDescender, 0);
    } else if (m_labelAbove) {
        // A value moved under its label starts where the label does.
        const bool moved = !item.verticalOrientation;
        m_textBounds.translate(0, label.height());
        // The narrower of the two is aligned within the wider one, which stays where it is.
        if (m_textBounds.width() > m_labelBounds.width()) {
            m_labelBounds =
                alignRect(m_labelBounds, m_textBounds, moved ? CardLayoutAlignment::kLeft : item.labelAlignment);
            cellWidth = wholePart(m_textBounds.width());
        } else {
            m_textBounds =
                alignRect(m_textBounds, m_labelBounds, moved ? CardLayoutAlignment::kLeft : item.textAlignment);
            // Moved back inside rather than cut.
            if (m_textBounds.right() > work.width())
                m_textBounds.moveLeft(std::max<qreal>(work.width() - m_textBounds.width(), 0));
            // The right edge counts and not the width: a value 40 wide, indented by 20 under a
            // label 50 wide, needs a cell of 60.
            cellWidth = wholePart(std::max(m_textBounds.right(), m_labelBounds.width()));
        }
        cellHeight = wholePart(height + label.height());
        m_descender = std::min(textDescender, 0);
    } else {
        cellWidth = wholePart(m_textBounds.right());
        const int labelDescender = wholePart(measurer.descender(m_shownLabelFont));
        if (labelDescender > textDescender)
            m_labelBounds.translate(0, -(labelDescender - textDescender));
        m_descender = std::min(textDescender, labelDescender);
    }
    // The added height lies below the texts, whose rectangles stay where they are.
    if (item.minHeight > cellHeight)
        cellHeight = item.minHeight;
    m_bounds.setSize(QSizeF(cellWidth, cellHeight));
}

void CardLayoutTextCell::drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    // A skipped cell also adds no cursor rectangle for its link.
    if (!absolute.intersects(dirty))
        return;
    const CardLayoutItem& item = *m_item;
    CardLayout& layout = *item.layout;
    CardLayoutHost* view = layout.view();
    if (item.showLabel && m_labelBounds.width() > 0) {
        const QRectF rect = m_labelBounds.translated(absolute.topLeft());
        painter.setFont(m_shownLabelFont);
        painter.setPen(prepareReadableText(painter, view, rect, layout.textColor()));
        drawText(painter, rect, m_labelString, false);
    }
    if (item.text.isEmpty())
        return;
    painter.save();
    const QRectF rect = m_textBounds.translated(absolute.topLeft());
    // At the size the value was measured at: the full size would be cut off at its rectangle.
    painter.setFont(valueFont());
    if (item.isLink) {
        painter.setBrush(QColor(0, 0, 255));
        painter.setPen(prepareReadableText(painter, view, rect, customLinkColor()));
        drawText(painter, rect, item.text, m_valueWraps);
        if (view)
            view->cursorRects().append(rect);
    } else {
        const QColor text = prepareReadableText(painter, view, rect, layout.textColor());
        if (const std::optional<QColor>& emboss = layout.embossColor()) {
            // The emboss is a copy without blur in the colour's grey, offset downward on screen by
            // the offset's height.
            const int grey = qGray(emboss->rgb());
            // qGray weighs red, green and blue 11:16:5, so pure red gives 255 * 11 / 32 = 87. The
            // emboss keeps its own alpha.
            painter.setPen(QColor(grey, grey, grey, emboss->alpha()));
            const QSizeF offset = layout.embossOffset();
            drawText(painter, rect.translated(offset.width(), offset.height()), item.text, m_valueWraps);
        }
        // Drawn after the emboss, so that the text colour wins where the two overlap.
        painter.setPen(text);
        drawText(painter, rect, item.text, m_valueWraps);
    }
    painter.restore();
}

bool CardLayoutTextCell::handleTouchAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    const CardLayoutItem& item = *m_item;
    if (!absolute.contains(point) || item.text.isEmpty() || !item.isLink)
        return false;
    // The cell also covers the label and any spare height, where a click does not count as one on
    // the link.
    if (!m_textBounds.translated(absolute.topLeft()).contains(point))
        return false;
    CardLayoutHost* view = item.layout ? item.layout->view() : nullptr;
    if (view && view->delegate())
        view->delegate()->layoutViewReceivedClickOnItem(*view, item.itemIndex);
    // The click counts as handled even when there is no delegate to tell.
    return true;
}

std::shared_ptr<CardLayoutItem> CardLayoutTextCell::cellAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.contains(point))
        return nullptr;
    if (m_textBounds.translated(absolute.topLeft()).contains(point) ||
        m_labelBounds.translated(absolute.topLeft()).contains(point))
        return m_item;
    // Inside the cell but on neither text, for example in the blank between label and value.
    return nullptr;
}
