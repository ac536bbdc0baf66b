/*
 * Gives layout nodes neutral defaults, which draw nothing and take no clicks, and picks the
 * concrete cell class for an item.
 */
#include "cardui/layout/CardLayoutCell.h"

#include "cardui/layout/CardLayoutHiddenCell.h"
#include "cardui/layout/CardLayoutImageCell.h"
#include "cardui/layout/CardLayoutItem.h"
#include "cardui/layout/CardLayoutTextCell.h"

void CardLayoutCell::drawInRect(QPainter&, const QRectF&, const QRectF&) {}

void CardLayoutCell::layoutInBounds(const QRectF&) {}

bool CardLayoutCell::handleTouchAtPoint(const QPointF&, const QRectF&) { return false; }

std::shared_ptr<CardLayoutItem> CardLayoutCell::cellAtPoint(const QPointF&, const QRectF&) { return nullptr; }

std::unique_ptr<CardLayoutCell> CardLayoutCell::cellForItem(const std::shared_ptr<CardLayoutItem>& item)
{
    // The picture is tested first, so an item with both an image and dataType 1 becomes an image
    // cell without a button.
    if (!item->image.isNull())
        return std::make_unique<CardLayoutImageCell>(item);
    if (item->dataType == 1)
        return std::make_unique<CardLayoutHiddenCell>(item);
    return std::make_unique<CardLayoutTextCell>(item);
}
