/*
 * Arranges items in rows on a card's face, draws them and finds the item at a point. Items are
 * added first, each joining the open row until one ends it. layoutInBounds then aligns columns,
 * places rows from the top and spreads the height left over. Drawing and hit testing work on the
 * bounds it leaves, so it has to run before them.
 */
#include "cardui/layout/CardLayout.h"

#include "appkit/widgets/TextMeasurer.h"
#include "cardui/layout/CardLayoutFonts.h"
#include "cardui/layout/CardLayoutHost.h"
#include "cardui/layout/CardLayoutItem.h"

#include <QPainter>
#include <QtGlobal>

#include <algorithm>

namespace {

QFont userFont(const char* name, int size, const char* which)
{
    bool available = false;
    // A font that cannot be had is replaced by the system font at the same size, with a warning.
    QFont font = namedFont(QString::fromLatin1(name), size, &available);
    if (available)
        return font;
    qWarning("Unable to create %s user font using %s %d.  Substituting system font.", which, name, size);
    return systemFont(size);
}

} // namespace

CardLayout::CardLayout(CardLayoutHost* view, const TextMeasurer* measurer)
    : m_view(view), m_measurer(measurer ? *measurer : TextMeasurer::qt())
{
    initializeAttributes();
}

CardLayout::~CardLayout()
{
    if (m_view)
        m_view->removeTrackingAreas();
}

void CardLayout::initializeAttributes()
{
    m_textFonts[0] = userFont("Arial", 12, "default");
    m_textFonts[1] = userFont("Arial-BoldMT", 16, "medium");
    m_textFonts[2] = userFont("Arial-BoldMT", 26, "large");
    // The application's font can always be had; the 14-point system font has no substitute.
    m_textFonts[3] = systemFont(14);
    // Slot 4 repeats the default font, so slot 0 must be filled first.
    m_textFonts[4] = m_textFonts[0];
}

const QFont& CardLayout::textFontForItem(const CardLayoutItem& item) const
{
    const int index = item.textFont;
    // An index out of range, such as -1, falls back to the default font.
    return index >= 0 && index < int(m_textFonts.size()) ? m_textFonts[size_t(index)] : m_textFonts[0];
}

void CardLayout::addItemToLayout(const std::shared_ptr<CardLayoutItem>& item)
{
    // A row is made only when an item needs it, so an item that ends its row leaves no empty row
    // behind.
    if (!m_currentRow) {
        m_rows.push_back(std::make_unique<CardLayoutRow>(*this));
        m_currentRow = m_rows.back().get();
    }
    item->layout = this;
    m_currentRow->addItemToRow(item);
    if (item->endOfRow)
        m_currentRow = nullptr;
}

// Widths are gathered over all rows before any row is told the result, since a later row may hold
// the widest column or label.
void CardLayout::alignColumns()
{
    QList<int> columnWidths;
    for (const auto& row : m_rows)
        row->accumulateTableColumnWidths(columnWidths);
    for (const auto& row : m_rows)
        row->setMaximumColumnWidths(columnWidths);
    int firstLabelWidth = 0;
    for (const auto& row : m_rows)
        firstLabelWidth = std::max(firstLabelWidth, row->firstLabelWidth());
    for (const auto& row : m_rows)
        row->setFirstLabelWidth(firstLabelWidth);
}

// Returns how many rows fit and leaves the unused space in free. The rows that fit are always the
// first ones, which layoutInBounds relies on.
int CardLayout::layoutRows(QRectF& free)
{
    int fitted = 0;
    bool hiding = false;
    for (const auto& row : m_rows) {
        if (!hiding) {
            row->layoutInBounds(free);
            const qreal height = row->bounds().height();
            if (free.height() >= height) {
                // setY moves the top and keeps the bottom, so the height shrinks: from y 10 and
                // height 100, a row of 30 leaves y 40 and height 70. If the next row needs 80, it
                // is hidden, and so is a later one of 20.
                free.setY(free.y() + height);
                ++fitted;
                continue;
            }
            // This row and every later one are hidden, never drawn in part.
            hiding = true;
        }
        row->setBounds(QRectF());
    }
    return fitted;
}

void CardLayout::layoutInBounds(const QRectF& rect)
{
    m_bounds = rect;
    // A margin of 10 on each side, measured from the face's own corner: a face of 300 by 200
    // leaves 280 by 180.
    const QRectF inside(10, 10, rect.width() - 20, rect.height() - 20);
    alignColumns();
    // An earlier layout may have ended compact; each one tries the normal text first.
    m_compact = false;
    QRectF free = inside;
    int fitted = layoutRows(free);
    if (fitted < int(m_rows.size())) {
        // Values that wrap or go under their labels made the face too tall for its rows: smaller
        // text rather than a field not shown at all.
        m_compact = true;
        // The first try used up this space, so the second starts again from the whole.
        free = inside;
        fitted = layoutRows(free);
    }
    // Also keeps the division below from dividing by zero, as with a layout without rows.
    if (fitted == 0)
        return;
    // Whole steps only: 50 left over for 4 rows gives 12, so the rows move down by 0, 12, 24 and
    // 36.
    const int spacing = wholePart(free.height()) / fitted;
    for (int i = 0; i < fitted; ++i) {
        CardLayoutRow& row = *m_rows[size_t(i)];
        row.setBounds(row.bounds().translated(0, i * spacing));
    }
}

void CardLayout::drawInRect(QPainter& painter, const QRectF& dirty, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (m_rows.empty() || !absolute.intersects(dirty))
        return;
    painter.setPen(m_textColor);
    painter.setBrush(m_textColor);
    for (const auto& row : m_rows)
        row->drawInRect(painter, dirty, absolute);
}

bool CardLayout::handleTouchAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.contains(point))
        return false;
    // Stops at the first row that handles the touch; later rows are not asked.
    return std::any_of(m_rows.begin(), m_rows.end(),
                       [&](const auto& row) { return row->handleTouchAtPoint(point, absolute); });
}

std::shared_ptr<CardLayoutItem> CardLayout::cellAtPoint(const QPointF& point, const QRectF& inBounds)
{
    const QRectF absolute = absoluteRect(inBounds);
    if (!absolute.contains(point))
        return nullptr;
    for (const auto& row : m_rows)
        if (auto item = row->cellAtPoint(point, absolute))
            return item;
    return nullptr;
}
