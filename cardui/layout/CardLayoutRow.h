#pragma once
#include "cardui/layout/CardLayoutCell.h"

#include <QList>

#include <vector>

class CardLayout;

// One row of a card face: its cells side by side, sharing the row's width, on one baseline. Cells
// too wide together are given shares of the row in which their values shrink or wrap.
class CardLayoutRow : public CardLayoutCell {
public:
    explicit CardLayoutRow(CardLayout& layout) : m_layout(layout) {}

    void addItemToRow(const std::shared_ptr<CardLayoutItem>& item);
    const std::vector<std::unique_ptr<CardLayoutCell>>& cells() const { return m_cells; }
    int tableColumns() const { return m_tableColumns; }

    void layoutInBounds(const QRectF& rect) override;
    // Places the laid-out cells across the total width: evenly in slots when every cell fits
    // one, else packed from the left with the unused width as gaps.
    void arrangeCells(int totalSpace, int unusedSpace, int maxCellWidth, bool onlyLeftAlign);

    // Raises each column's width to the widest of this row's table-justified cells in it.
    void accumulateTableColumnWidths(QList<int>& widths) const;
    void setMaximumColumnWidths(const QList<int>& widths);
    // The label column width of a row of exactly one cell, else 0.
    int firstLabelWidth() const;
    void setFirstLabelWidth(int width);

    void drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds) override;
    bool handleTouchAtPoint(const QPointF& point, const QRectF& inBounds) override;
    std::shared_ptr<CardLayoutItem> cellAtPoint(const QPointF& point, const QRectF& inBounds) override;

private:
    // Lays the cells out side by side, each in its share (none: as wide as it asks); their widths.
    std::vector<int> layoutCells(qreal height, const std::vector<qreal>& shares);
    std::vector<qreal> shareWidth(const std::vector<int>& wanted, int available) const;
    // The gap between packed left-aligned cells: a blank of the label font.
    int blankWidth() const;

    CardLayout& m_layout;
    std::vector<std::unique_ptr<CardLayoutCell>> m_cells;
    int m_tableColumns = 0;
};
