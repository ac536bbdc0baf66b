#pragma once
#include "cardui/layout/CardLayoutCell.h"

#include <QColor>
#include <QFont>
#include <QString>

// One field on the card face: an optional label ("Number:") and the value, beside or under it.
// A value is never cut at its room's edge: one too wide for the room the label leaves shrinks
// (down to 12 points) unless it wraps, goes under its label where that gives it room, and is broken
// into lines where 12 points are still too wide; a link value is drawn in the link colour and can
// be clicked.
class CardLayoutTextCell : public CardLayoutCell {
public:
    explicit CardLayoutTextCell(std::shared_ptr<CardLayoutItem> item);

    const std::shared_ptr<CardLayoutItem>& item() const { return m_item; }
    const QString& labelString() const { return m_labelString; }
    // Appends ":" to a label that does not end in one.
    void setLabelString(const QString& label);
    const QRectF& labelBounds() const { return m_labelBounds; }
    const QRectF& textBounds() const { return m_textBounds; }
    qreal reducedFontSize() const { return m_reducedFontSize; }
    // The font the value is drawn in: the item's, at the reduced size when it shrank.
    QFont valueFont() const;
    // The value is drawn on several lines (a wrapping item, or one too wide at the smallest size).
    bool valueWraps() const { return m_valueWraps; }
    // The label stands above the value: the item says so, or the value did not fit beside it.
    bool labelAbove() const { return m_labelAbove; }

    int textAlignment() const override;
    bool narrows() const override;
    void setTextScale(qreal scale) override;
    bool isTableJustified() const override;
    int columnarLabelWidth() const override;
    void setColumnarLabelWidth(int width) override;

    // The rectangle moved horizontally within the container's width: 0 to its left edge, 1 to its
    // right edge, 2 centred, 3 20 points in from the left; any other code leaves it.
    static QRectF alignRect(const QRectF& rect, const QRectF& container, int alignment);
    // Blue, or light blue on a dark card colour without a picture.
    QColor customLinkColor() const;

    void layoutInBounds(const QRectF& rect) override;
    void drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds) override;
    bool handleTouchAtPoint(const QPointF& point, const QRectF& inBounds) override;
    std::shared_ptr<CardLayoutItem> cellAtPoint(const QPointF& point, const QRectF& inBounds) override;

private:
    QFont scaled(const QFont& font) const;

    std::shared_ptr<CardLayoutItem> m_item;
    QString m_labelString;
    QRectF m_labelBounds;
    QRectF m_textBounds;
    QFont m_labelFont;
    bool m_hasLabelFont = false;
    QFont m_shownLabelFont; // the label font at the row's text scale
    qreal m_textScale = 1;
    QFont m_textFont;
    int m_columnarLabelWidth = 0;
    qreal m_reducedFontSize = 0;
    bool m_valueWraps = false;
    bool m_labelAbove = false;
};
