#include "cardui/layout/CardLayoutTextCell.h"

#include "appkit/widgets/FitInWidth.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutHost.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QPainter>

#include <algorithm>

namespace {

constexpr qreal kMinimumFontSize = 12.0;

// The text drawn from the rectangle's top-left corner and clipped to it.
void drawText(QPainter& painter, const QRectF& rect, const QString& text, bool wraps)
{
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop | (wraps ? Qt::TextWordWrap : 0), text);
}

} // namespace

CardLayoutTextCell::CardLayoutTextCell(std::shared_ptr<CardLayoutItem> item) : m_item(std::move(item))
{
    if (m_item->showLabel)
        setLabelString(m_item->label);
}

void CardLayoutTextCell::setLabelString(const QString& label)
{
    m_labelString = !label.isEmpty() && !label.endsWith(u':') ? label + u':' : label;
}

int CardLayoutTextCell::textAlignment() const { return m_item->textAlignment; }

bool CardLayoutTextCell::isTableJustified() const { return m_item->tableAlignment; }

int CardLayoutTextCell::columnarLabelWidth() const
{
    if (m_item->labelAlignment != CardLayoutAlignment::kLabelColumn)
        return 0;
    if (m_columnarLabelWidth > 0)
        return m_columnarLabelWidth;
    CardLayout* layout = m_item->layout;
    if (!layout)
        return 0;
    const QFont& font = m_hasLabelFont ? m_labelFont : layout->labelFontForItem(*m_item);
    return wholePart(layout->measurer().lineSize(m_labelString, font).width());
}

void CardLayoutTextCell::setColumnarLabelWidth(int width)
{
    if (m_item->labelAlignment == CardLayoutAlignment::kLabelColumn)
        m_columnarLabelWidth = width;
}

QRectF CardLayoutTextCell::alignRect(const QRectF& rect, const QRectF& container, int alignment)
{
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
    if (!view || !view->cardPicture().isNull())
        return blue;
    const std::optional<QColor> card = view->cardColor();
    if (!card || !card->isValid())
        return blue;
    const QColor rgb = card->toRgb();
    const double brightness = (rgb.redF() * 299 + rgb.greenF() * 587 + rgb.blueF() * 114) / 1000;
    return brightness < 0.5 ? QColor(141, 201, 255) : blue;
}

void CardLayoutTextCell::layoutInBounds(const QRectF& rect)
{
    m_bounds = QRectF(rect.x(), rect.y(), std::max<qreal>(rect.width(), 0), rect.height());
    QRectF work(0, 0, m_bounds.width(), rect.height());
    const CardLayoutItem& item = *m_item;
    if (item.text.isEmpty()) {
        m_bounds = QRectF();
        return;
    }
    CardLayout& layout = *item.layout;
    const TextMeasurer& measurer = layout.measurer();
    if (!m_hasLabelFont) {
        m_labelFont = layout.labelFontForItem(item);
        m_hasLabelFont = true;
    }
    m_textFont = layout.textFontForItem(item);
    m_reducedFontSize = 0;

    qreal textWidth = 0;
    qreal textHeight = 0;
    if (item.textWraps) {
        const QSizeF measured = measurer.blockSize(item.text, m_textFont, work.width());
        textWidth = std::min(work.width(), measured.width());
        textHeight = std::min(measured.height(), work.height());
    } else {
        const FittedText fitted = sizeWithFont(item.text, m_textFont, kMinimumFontSize, work.width(), measurer);
        if (fitted.actualFontSize != fontSize(m_textFont))
            m_reducedFontSize = fitted.actualFontSize;
        textWidth = std::min(work.width(), fitted.size.width());
        textHeight = fitted.size.height();
    }
    m_textBounds = QRectF(0, 0, textWidth, textHeight);
    const int height = wholePart(textHeight);
    const int textDescender = wholePart(measurer.descender(m_textFont));

    qreal cellWidth = 0;
    qreal cellHeight = height;
    if (!item.showLabel) {
        cellWidth = wholePart(textWidth);
        m_descender = std::min(textDescender, 0);
    } else {
        const QSizeF label = measurer.lineSize(m_labelString, m_labelFont);
        const qreal labelWidth = std::min(work.width(), label.width());
        m_labelBounds = QRectF(0, 0, labelWidth, label.height());
        int column = wholePart(labelWidth);
        if (m_columnarLabelWidth >= 1) {
            m_labelBounds.moveLeft(m_columnarLabelWidth - labelWidth);
            column = m_columnarLabelWidth;
        }
        if (item.verticalOrientation) {
            m_textBounds.translate(0, label.height());
            if (m_textBounds.width() > m_labelBounds.width()) {
                m_labelBounds = alignRect(m_labelBounds, m_textBounds, item.labelAlignment);
                cellWidth = wholePart(m_textBounds.width());
            } else {
                m_textBounds = alignRect(m_textBounds, m_labelBounds, item.textAlignment);
                if (m_textBounds.right() > work.width())
                    m_textBounds.setWidth(std::max<qreal>(work.width() - m_textBounds.x(), 0));
                cellWidth = wholePart(std::max(m_textBounds.right(), m_labelBounds.width()));
            }
            cellHeight = wholePart(height + label.height());
            m_descender = std::min(textDescender, 0);
        } else {
            const qreal blank = measurer.lineSize(QStringLiteral(" "), m_labelFont).width();
            work.setX(work.x() + column + blank);
            m_textBounds.moveLeft(work.x());
            if (m_textBounds.width() > work.width()) {
                m_textBounds.setWidth(std::max<qreal>(work.width(), 0));
                if (item.textWraps)
                    m_textBounds.setHeight(measurer.blockSize(item.text, m_textFont, m_textBounds.width()).height());
            }
            cellWidth = wholePart(m_textBounds.right());
            const int labelDescender = wholePart(measurer.descender(m_labelFont));
            if (labelDescender > textDescender)
                m_labelBounds.translate(0, -(labelDescender - textDescender));
            m_descender = std::min(textDescender, labelDescender);
        }
    }
    if (item.minHeight > cellHeight)
        cellHeight = item.minHeight;
    m_bounds.setSize(QSizeF(cellWidth, cellHeight));
}

void CardLayoutTextCell::drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.intersects(dirty))
        return;
    const CardLayoutItem& item = *m_item;
    CardLayout& layout = *item.layout;
    if (item.showLabel && m_labelBounds.width() > 0) {
        painter.setFont(m_labelFont);
        painter.setPen(layout.textColor());
        drawText(painter, m_labelBounds.translated(absolute.topLeft()), m_labelString, false);
    }
    if (item.text.isEmpty())
        return;
    painter.save();
    const QRectF rect = m_textBounds.translated(absolute.topLeft());
    if (item.isLink) {
        painter.setBrush(QColor(0, 0, 255));
        // At the size the value was measured at: the full size would be cut off at its rectangle.
        painter.setFont(m_reducedFontSize > 0 ? fontWithSize(m_textFont, m_reducedFontSize) : m_textFont);
        painter.setPen(customLinkColor());
        drawText(painter, rect, item.text, false);
        if (CardLayoutHost* view = layout.view())
            view->cursorRects().append(rect);
    } else {
        painter.setFont(m_reducedFontSize > 0 ? fontWithSize(m_textFont, m_reducedFontSize) : m_textFont);
        if (const std::optional<QColor>& emboss = layout.embossColor()) {
            // The emboss is a copy without blur in the colour's grey, offset downward on screen by
            // the offset's height.
            const int grey = qGray(emboss->rgb());
            painter.setPen(QColor(grey, grey, grey, emboss->alpha()));
            const QSizeF offset = layout.embossOffset();
            drawText(painter, rect.translated(offset.width(), offset.height()), item.text, item.textWraps);
        }
        painter.setPen(layout.textColor());
        drawText(painter, rect, item.text, item.textWraps);
    }
    painter.restore();
}

bool CardLayoutTextCell::handleTouchAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    const CardLayoutItem& item = *m_item;
    if (!absolute.contains(point) || item.text.isEmpty() || !item.isLink)
        return false;
    if (!m_textBounds.translated(absolute.topLeft()).contains(point))
        return false;
    CardLayoutHost* view = item.layout ? item.layout->view() : nullptr;
    if (view && view->delegate())
        view->delegate()->layoutViewReceivedClickOnItem(*view, item.itemIndex);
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
    return nullptr;
}
