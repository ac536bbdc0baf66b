#pragma once
#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>

#include <optional>

class CardLayoutHost;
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
};
