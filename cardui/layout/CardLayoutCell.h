#pragma once
#include <QPointF>
#include <QRectF>

#include <memory>

class QPainter;
struct CardLayoutItem;

// A node of the card face's layout tree. Its bounds are relative to its parent's origin; drawing
// and hit testing receive the parent's absolute rectangle and pass their own on to children.
// Coordinates grow downward, as in the painter.
class CardLayoutCell {
public:
    virtual ~CardLayoutCell() = default;

    virtual void drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds);
    virtual void layoutInBounds(const QRectF& rect);
    const QRectF& bounds() const { return m_bounds; }
    virtual void setBounds(const QRectF& bounds) { m_bounds = bounds; }
    // The deepest font descender of the node's text: 0 or negative.
    int descender() const { return m_descender; }
    virtual int textAlignment() const { return 0; }
    // The node can be laid out narrower than it asks for: its text shrinks or wraps.
    virtual bool narrows() const { return false; }
    // Scales the node's text sizes (labels and the smallest size a value shrinks to) for its
    // next layout: 1 is the usual size.
    virtual void setTextScale(qreal) {}
    virtual bool isTableJustified() const { return false; }
    virtual int columnarLabelWidth() const { return 0; }
    virtual void setColumnarLabelWidth(int) {}
    // True when the node acted on a click at the point.
    virtual bool handleTouchAtPoint(const QPointF& point, const QRectF& inBounds);
    // The item shown at the point, or none.
    virtual std::shared_ptr<CardLayoutItem> cellAtPoint(const QPointF& point, const QRectF& inBounds);

    // An image cell for an item with a picture, a hidden cell for a hidden value, else a text cell.
    static std::unique_ptr<CardLayoutCell> cellForItem(const std::shared_ptr<CardLayoutItem>& item);

protected:
    // The bounds moved by the origin of the parent's absolute rectangle.
    QRectF absoluteRect(const QRectF& inBounds) const { return m_bounds.translated(inBounds.topLeft()); }

    QRectF m_bounds;
    int m_descender = 0;
};

// The whole-number part, towards zero.
inline int wholePart(qreal value) { return static_cast<int>(value); }
