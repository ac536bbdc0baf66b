#pragma once
#include "cardui/layout/CardLayoutCell.h"

// A picture on the card face (a card-brand logo, or the card's own picture used as one), drawn
// upright at its own size.
class CardLayoutImageCell : public CardLayoutCell {
public:
    explicit CardLayoutImageCell(std::shared_ptr<CardLayoutItem> item) : m_item(std::move(item)) {}

    int textAlignment() const override;
    // As large as the picture, whatever room it is given.
    void layoutInBounds(const QRectF& rect) override;
    void drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds) override;

private:
    std::shared_ptr<CardLayoutItem> m_item;
};
