#pragma once
#include "cardui/layout/CardLayoutCell.h"

#include <QFont>
#include <QPointer>

#include <QPushButton>

// A hidden field on the card face: a Show/Hide button, and in the value's place the field's label
// while hidden or the value in a fixed-pitch bold face while shown. A hidden value is never drawn.
class CardLayoutHiddenCell : public CardLayoutCell {
public:
    explicit CardLayoutHiddenCell(std::shared_ptr<CardLayoutItem> item);
    // Removes the button from the view.
    ~CardLayoutHiddenCell() override;
    CardLayoutHiddenCell(const CardLayoutHiddenCell&) = delete;
    CardLayoutHiddenCell& operator=(const CardLayoutHiddenCell&) = delete;

    const std::shared_ptr<CardLayoutItem>& item() const { return m_item; }
    bool showValue() const { return m_showValue; }
    QPushButton* button() const { return m_button; }
    const QRectF& buttonBounds() const { return m_buttonBounds; }
    const QRectF& labelBounds() const { return m_labelBounds; }
    const QRectF& labelFrameBounds() const { return m_labelFrameBounds; }
    const QRectF& textBounds() const { return m_textBounds; }
    qreal reducedFontSize() const { return m_reducedFontSize; }

    int textAlignment() const override;
    bool narrows() const override;
    void setTextScale(qreal scale) override { m_textScale = scale; }
    bool isTableJustified() const override;
    // 60 in a label column that has no width yet.
    int columnarLabelWidth() const override;
    void setColumnarLabelWidth(int width) override;
    // Narrows the label's frame to a narrower cell and centres the label in it.
    void setBounds(const QRectF& bounds) override;

    void layoutInBounds(const QRectF& rect) override;
    void drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds) override;
    // The item when the point is on the value's place, shown or hidden.
    std::shared_ptr<CardLayoutItem> cellAtPoint(const QPointF& point, const QRectF& inBounds) override;
    // The button's action: shows or hides the value and tells the view's delegate.
    void toggleButton();

private:
    void makeButton();

    std::shared_ptr<CardLayoutItem> m_item;
    QPointer<QPushButton> m_button;
    QRectF m_buttonBounds;
    QRectF m_labelFrameBounds;
    QRectF m_labelBounds;
    QRectF m_textBounds;
    QFont m_labelFont;
    QFont m_textFont;
    qreal m_textScale = 1;
    bool m_showValue;
    int m_columnarLabelWidth = 0;
    qreal m_reducedFontSize = 0;
    bool m_valueWraps = false;
};
