#pragma once
#include "cardui/layout/ReadableText.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

class CardLayoutHost;
class QPainter;
class QWidget;

// Told of what happens on the card face; both calls are optional.
class CardLayoutDelegate {
public:
    virtual ~CardLayoutDelegate() = default;
    virtual void layoutViewReceivedClickOnItem(CardLayoutHost& view, int itemIndex);
    virtual void layoutViewDidToggleHiddenItem(CardLayoutHost& view, int itemIndex, bool showing);
};

// What a card layout needs of the view it draws in.
class CardLayoutHost {
public:
    virtual ~CardLayoutHost() = default;
    // Link rectangles gathered while drawing, for the pointing-hand cursor.
    virtual QList<QRectF>& cursorRects() = 0;
    virtual CardLayoutDelegate* delegate() const = 0;
    // Null when the card has no picture.
    virtual QImage cardPicture() const = 0;
    virtual std::optional<QColor> cardColor() const = 0;
    // The widget that shows the hidden cells' buttons and is redrawn when one is toggled.
    virtual QWidget* widget() = 0;
    // Drops the cursor areas of the links; a layout calls it when it goes.
    virtual void removeTrackingAreas() = 0;
    // How to draw text of the wanted colour over the area (in the coordinates drawing uses) so that
    // it reads on the face under it: the colour, and a plate to draw under it first if one is needed.
    virtual ReadableText::Backing readableText(const QRectF& area, const QColor& wanted);
};

// Asks the host how text of the wanted colour reads over the rectangle, draws the plate it needs
// (if any) and answers the colour to draw the text in. Without a host: the wanted colour.
QColor prepareReadableText(QPainter& painter, CardLayoutHost* host, const QRectF& rect, const QColor& wanted);
