/*
 * Supplies do-nothing delegate handlers, a default that takes the wanted colour as readable, and
 * the helper that prepares the ground for a cell's text.
 */
#include "cardui/layout/CardLayoutHost.h"

#include <QPainter>

void CardLayoutDelegate::layoutViewReceivedClickOnItem(CardLayoutHost&, int) {}

void CardLayoutDelegate::layoutViewDidToggleHiddenItem(CardLayoutHost&, int, bool) {}

ReadableText::Backing CardLayoutHost::readableText(const QRectF&, const QColor& wanted)
{
    return {std::nullopt, wanted};
}

QColor prepareReadableText(QPainter& painter, CardLayoutHost* host, const QRectF& rect, const QColor& wanted)
{
    if (!host)
        return wanted;
    const ReadableText::Backing backing = host->readableText(rect, wanted);
    if (backing.plate) {
        // Saving keeps the caller's pen and brush. The plate overhangs the text: 100 by 20 gets
        // 104 by 22.
        painter.save();
        painter.setPen(Qt::NoPen);
        painter.setBrush(*backing.plate);
        painter.drawRoundedRect(rect.adjusted(-2, -1, 2, 1), 3, 3);
        painter.restore();
    }
    return backing.text;
}
