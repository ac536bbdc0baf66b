#pragma once
#include "cardui/layout/CardLayoutCell.h"
#include "cardui/layout/CardLayoutRow.h"
#include "cardui/layout/RememberingMeasurer.h"

#include <QColor>
#include <QFont>
#include <QSizeF>

#include <array>
#include <optional>
#include <vector>

class CardLayoutHost;

// The root of a card face's layout: its items in rows, spread down the card, with the fonts and
// colours the cells draw with. Made anew by each reload of its view.
class CardLayout : public CardLayoutCell {
public:
    explicit CardLayout(CardLayoutHost* view = nullptr, const TextMeasurer* measurer = nullptr);
    ~CardLayout() override;
    CardLayout(const CardLayout&) = delete;
    CardLayout& operator=(const CardLayout&) = delete;

    CardLayoutHost* view() const { return m_view; }
    void setView(CardLayoutHost* view) { m_view = view; }
    // Measures for the cells, remembering what it measured for this layout's card.
    const TextMeasurer& measurer() const { return m_measurer; }
    const QColor& textColor() const { return m_textColor; }
    void setTextColor(const QColor& color) { m_textColor = color; }
    const std::optional<QColor>& embossColor() const { return m_embossColor; }
    void setEmbossColor(const std::optional<QColor>& color) { m_embossColor = color; }
    QSizeF embossOffset() const { return m_embossOffset; }
    void setEmbossOffset(const QSizeF& offset) { m_embossOffset = offset; }

    const QFont& defaultLabelFont() const { return m_textFonts[0]; }
    const QFont& labelFontForItem(const CardLayoutItem&) const { return m_textFonts[0]; }
    // The value font the item names; the first for an index outside the five.
    const QFont& textFontForItem(const CardLayoutItem& item) const;

    // Puts the item into the current row; an end-of-row item closes that row.
    void addItemToLayout(const std::shared_ptr<CardLayoutItem>& item);
    const std::vector<std::unique_ptr<CardLayoutRow>>& rows() const { return m_rows; }

    // Lays the rows out from the top, hides those that do not fit and spreads the spare height.
    // When rows would be hidden, lays them out again compactly: a row too wide for one line
    // first makes its text smaller rather than taller.
    void layoutInBounds(const QRectF& rect) override;
    bool isCompact() const { return m_compact; }
    // Lines up label columns and table columns across rows.
    void alignColumns();
    void drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds) override;
    bool handleTouchAtPoint(const QPointF& point, const QRectF& inBounds) override;
    std::shared_ptr<CardLayoutItem> cellAtPoint(const QPointF& point, const QRectF& inBounds) override;

private:
    void initializeAttributes();
    // Lays the rows out from the top of the free rectangle; how many fitted.
    int layoutRows(QRectF& free);

    CardLayoutHost* m_view;
    RememberingMeasurer m_measurer;
    std::vector<std::unique_ptr<CardLayoutRow>> m_rows;
    CardLayoutRow* m_currentRow = nullptr;
    QColor m_textColor;
    std::optional<QColor> m_embossColor;
    QSizeF m_embossOffset;
    std::array<QFont, 5> m_textFonts;
    bool m_compact = false;
};
