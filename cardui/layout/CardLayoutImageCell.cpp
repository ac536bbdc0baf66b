/*
 * Shows an item's picture at its natural size, whatever width and height the row offers.
 */
#include "cardui/layout/CardLayoutImageCell.h"

#include "cardui/layout/CardLayoutItem.h"

#include <QPainter>

int CardLayoutImageCell::textAlignment() const { return m_item->textAlignment; }

void CardLayoutImageCell::layoutInBounds(const QRectF& rect)
{
    // The size allows for the picture's pixel ratio: 200 by 100 pixels at ratio 2 take 100 by 50.
    m_bounds = QRectF(rect.topLeft(), m_item->image.deviceIndependentSize());
}

void CardLayoutImageCell::drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds)
{
    const QRectF cell = absoluteRect(inBounds);
    if (!cell.intersects(dirty))
        return;
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setOpacity(1.0);
    painter.drawImage(cell.topLeft(), m_item->image);
}
