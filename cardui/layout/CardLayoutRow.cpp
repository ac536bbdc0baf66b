#include "cardui/layout/CardLayoutRow.h"

#include "appkit/widgets/TextMeasurer.h"
#include "cardui/layout/CardLayout.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QPainter>

#include <algorithm>
#include <numeric>

void CardLayoutRow::addItemToRow(const std::shared_ptr<CardLayoutItem>& item)
{
    m_cells.push_back(cellForItem(item));
    if (item->tableAlignment)
        ++m_tableColumns;
}

namespace {

// Far wider than any card: a cell laid out in it takes the width its content asks for.
constexpr qreal kUnlimited = 1e6;
// How small a row too wide for one line may make its text rather than wrap it: 12-point labels
// and values down to 10 points, on a card too crowded for wrapped rows down to 9.
constexpr qreal kSmallestTextScale = 10.0 / 12.0;
constexpr qreal kSmallestCompactTextScale = 0.75;

int sum(const std::vector<int>& widths) { return std::accumulate(widths.begin(), widths.end(), 0); }

} // namespace

void CardLayoutRow::layoutInBounds(const QRectF& rect)
{
    m_bounds = rect;
    const int total = wholePart(rect.width());
    // Every cell at the width it asks for; when they do not all fit, each cell whose value can
    // shrink or wrap is laid out again in its share of the row, so that no value runs past it.
    for (const auto& cell : m_cells)
        cell->setTextScale(1);
    std::vector<int> wanted = layoutCells(rect.height(), {});
    int used = sum(wanted);
    const int gaps = int(m_cells.size() - (m_cells.empty() ? 0 : 1)) * blankWidth();
    const bool narrowing =
        std::any_of(m_cells.begin(), m_cells.end(), [](const auto& cell) { return cell->narrows(); });
    if (used + gaps > total && narrowing) {
        // The row stays one line as long as its text can get a little smaller.
        const qreal smallest = m_layout.isCompact() ? kSmallestCompactTextScale : kSmallestTextScale;
        int fixed = 0;
        for (size_t i = 0; i < m_cells.size(); ++i)
            if (!m_cells[i]->narrows())
                fixed += wanted[i];
        qreal scale = 1;
        // Labels, blanks and columns do not all scale with the text: a few tries come close.
        for (int attempt = 0; attempt < 3 && used + gaps > total && scale > smallest; ++attempt) {
            const int narrowed = std::max(used - fixed, 1);
            scale = std::max(smallest, scale * qreal(total - gaps - fixed) / narrowed);
            for (const auto& cell : m_cells)
                if (cell->narrows())
                    cell->setTextScale(scale);
            wanted = layoutCells(rect.height(), {});
            used = sum(wanted);
        }
        // Where it must wrap all the same, it wraps at the usual size unless the card is crowded.
        if (used + gaps > total && !m_layout.isCompact()) {
            for (const auto& cell : m_cells)
                cell->setTextScale(1);
            wanted = layoutCells(rect.height(), {});
            used = sum(wanted);
        }
    }
    if (used + gaps > total && narrowing)
        used = sum(layoutCells(rect.height(), shareWidth(wanted, total - gaps)));
    int widest = 0;
    int tallest = 0;
    int deepest = 0;
    bool onlyLeftAlign = true;
    for (const auto& cell : m_cells) {
        widest = std::max(widest, wholePart(cell->bounds().width()));
        tallest = std::max(tallest, wholePart(cell->bounds().height()));
        deepest = std::min(deepest, cell->descender());
        if (cell->textAlignment() != CardLayoutAlignment::kLeft)
            onlyLeftAlign = false;
    }
    arrangeCells(total, total - used, widest, onlyLeftAlign);
    // Cells of shallower text move up to the row's deepest descender.
    for (const auto& cell : m_cells) {
        const int descender = cell->descender();
        if (descender < 0 && descender > deepest)
            cell->setBounds(cell->bounds().translated(0, -(descender - deepest)));
    }
    m_bounds.setHeight(tallest);
}

std::vector<int> CardLayoutRow::layoutCells(qreal height, const std::vector<qreal>& shares)
{
    std::vector<int> widths;
    qreal x = 0;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        CardLayoutCell& cell = *m_cells[i];
        cell.layoutInBounds(QRectF(x, 0, shares.empty() ? kUnlimited : shares[i], height));
        widths.push_back(wholePart(cell.bounds().width()));
        x += widths.back();
    }
    return widths;
}

std::vector<qreal> CardLayoutRow::shareWidth(const std::vector<int>& wanted, int available) const
{
    // Cells that cannot narrow keep their width; of the others, one that asks for no more than an
    // equal share of what is left keeps its width, and the rest share what remains equally. Widths
    // are whole points cut down from the text's: a cell keeping its width gets one point more.
    std::vector<qreal> shares(wanted.begin(), wanted.end());
    std::vector<size_t> narrowing;
    qreal left = available;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        if (m_cells[i]->narrows())
            narrowing.push_back(i);
        else
            left -= wanted[i];
    }
    std::sort(narrowing.begin(), narrowing.end(), [&](size_t a, size_t b) { return wanted[a] < wanted[b]; });
    for (size_t k = 0; k < narrowing.size(); ++k) {
        const qreal equal = std::max<qreal>(left, 0) / qreal(narrowing.size() - k);
        const qreal asked = wanted[narrowing[k]] + 1;
        if (asked <= equal) {
            shares[narrowing[k]] = asked;
            left -= asked;
            continue;
        }
        for (size_t j = k; j < narrowing.size(); ++j)
            shares[narrowing[j]] = equal;
        break;
    }
    return shares;
}

int CardLayoutRow::blankWidth() const
{
    return wholePart(m_layout.measurer().lineSize(QStringLiteral(" "), m_layout.defaultLabelFont()).width());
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
        gap = blankWidth();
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
