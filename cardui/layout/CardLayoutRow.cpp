#include "cardui/layout/CardLayoutRow.h"

#include "appkit/widgets/TextMeasurer.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QPainter>

#include <algorithm>

void CardLayoutRow::addItemToRow(const std::shared_ptr<CardLayoutItem>& item)
{
    m_cells.push_back(cellForItem(item));
    if (item->tableAlignment)
        ++m_tableColumns;
}

void CardLayoutRow::layoutInBounds(const QRectF& rect)
{
    m_bounds = rect;
    QRectF free(0, 0, rect.width(), rect.height());
    int widest = 0;
    int tallest = 0;
    int deepest = 0;
    bool onlyLeftAlign = true;
    for (const auto& cell : m_cells) {
        cell->layoutInBounds(free);
        const int width = wholePart(cell->bounds().width());
        const int height = wholePart(cell->bounds().height());
        free.setX(free.x() + width); // the width may become negative
        widest = std::max(widest, width);
        tallest = std::max(tallest, height);
        deepest = std::min(deepest, cell->descender());
        if (cell->textAlignment() != CardLayoutAlignment::kLeft)
            onlyLeftAlign = false;
    }
    arrangeCells(wholePart(rect.width()), wholePart(free.width()), widest, onlyLeftAlign);
    // Cells of shallower text move up to the row's deepest descender.
    for (const auto& cell : m_cells) {
        const int descender = cell->descender();
        if (descender < 0 && descender > deepest)
            cell->setBounds(cell->bounds().translated(0, -(descender - deepest)));
    }
    m_bounds.setHeight(tallest);
}

void CardLayoutRow::arrangeCells(int totalSpace, int unusedSpace, int maxCellWidth, bool onlyLeftAlign)
{
    size_t count = m_cells.size();
    if (count == 0)
        return;
    if (unusedSpace < 0) {
        const double scale = double(totalSpace) / double(totalSpace - unusedSpace);
        for (const auto& cell : m_cells) {
            QRectF bounds = cell->bounds();
            bounds.setWidth(bounds.width() * scale);
            cell->setBounds(bounds);
        }
        unusedSpace = 0;
    }
    int space = totalSpace;
    CardLayoutCell& last = *m_cells.back();
    if (last.textAlignment() == CardLayoutAlignment::kRight) {
        const int width = wholePart(last.bounds().width());
        QRectF bounds = last.bounds();
        bounds.moveLeft(totalSpace - width);
        last.setBounds(bounds);
        space = totalSpace - width;
        if (--count == 0)
            return;
    }
    const int slot = space / int(count);
    if (!onlyLeftAlign && slot > maxCellWidth) {
        for (size_t i = 0; i < count; ++i) {
            CardLayoutCell& cell = *m_cells[i];
            QRectF bounds = cell.bounds();
            const qreal start = qreal(i) * slot;
            if (cell.textAlignment() == CardLayoutAlignment::kCentred)
                bounds.moveLeft(start + (slot - bounds.width()) * 0.5);
            else if (cell.textAlignment() == CardLayoutAlignment::kRight)
                bounds.moveLeft(start + slot - bounds.width());
            else
                bounds.moveLeft(start);
            cell.setBounds(bounds);
        }
        return;
    }
    const bool firstCentred = m_cells.front()->textAlignment() == CardLayoutAlignment::kCentred;
    int gap = 0;
    if (onlyLeftAlign)
        gap = wholePart(m_layout.measurer().lineSize(QStringLiteral(" "), m_layout.defaultLabelFont()).width());
    else
        gap = unusedSpace / int(firstCentred ? count + 1 : count);
    const int start = firstCentred ? gap : 0;
    for (size_t i = 0; i < count; ++i) {
        CardLayoutCell& cell = *m_cells[i];
        cell.setBounds(cell.bounds().translated(start + int(i) * gap, 0));
    }
}

void CardLayoutRow::accumulateTableColumnWidths(QList<int>& widths) const
{
    while (widths.size() < m_tableColumns)
        widths.append(0);
    qsizetype column = 0;
    for (const auto& cell : m_cells) {
        if (!cell->isTableJustified())
            continue;
        if (column < widths.size())
            widths[column] = std::max(widths[column], cell->columnarLabelWidth());
        ++column;
    }
}

void CardLayoutRow::setMaximumColumnWidths(const QList<int>& widths)
{
    qsizetype column = 0;
    for (const auto& cell : m_cells) {
        if (!cell->isTableJustified())
            continue;
        cell->setColumnarLabelWidth(column < widths.size() ? widths[column] : 0);
        ++column;
    }
}

int CardLayoutRow::firstLabelWidth() const { return m_cells.size() == 1 ? m_cells.front()->columnarLabelWidth() : 0; }

void CardLayoutRow::setFirstLabelWidth(int width)
{
    if (m_cells.size() == 1)
        m_cells.front()->setColumnarLabelWidth(width);
}

void CardLayoutRow::drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.intersects(dirty))
        return;
    for (const auto& cell : m_cells) {
        painter.save();
        cell->drawInRect(painter, dirty, absolute);
        painter.restore();
    }
}

bool CardLayoutRow::handleTouchAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.contains(point))
        return false;
    return std::any_of(m_cells.begin(), m_cells.end(),
                       [&](const auto& cell) { return cell->handleTouchAtPoint(point, absolute); });
}

std::shared_ptr<CardLayoutItem> CardLayoutRow::cellAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.contains(point))
        return nullptr;
    for (const auto& cell : m_cells)
        if (auto item = cell->cellAtPoint(point, absolute))
            return item;
    return nullptr;
}
