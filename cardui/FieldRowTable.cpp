/*
 * Shows row controllers as a one-column table. The model holds the controllers and hands them out
 * as bare pointers through controllerRole; the delegate uses them to measure and paint, and the
 * table passes clicks, menus and pointer moves to them. Row heights come from the delegate's
 * sizeHint and depend on the table's width, so the table recomputes them whenever the rows, their
 * shown values or its size change.
 */
#include "cardui/FieldRowTable.h"

#include "appkit/widgets/TextMeasurer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTextOption>

#include <cmath>

namespace {

const QColor kNameColor(70, 130, 180);
constexpr int kHeaderHeight = 40;

QFont sizedFont(QFont font, int pixels)
{
    font.setPixelSize(pixels);
    return font;
}

// A word too long for the width is broken inside the word rather than running out of the column.
void drawWrapped(QPainter& painter, const QRectF& rect, const QString& text, Qt::Alignment alignment)
{
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    painter.drawText(rect, text, option);
}

} // namespace

// A full reset, since the number of rows may change as well. The model drops its old rows here, so
// a pointer from controllerAt should not be kept across this call.
void FieldRowModel::setRows(GridRows rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

// Callers pass rowAt's result unchecked and rely on null for its -1, which means no row lies at
// that point.
GridCellController* FieldRowModel::controllerAt(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? m_rows[size_t(row)].get() : nullptr;
}

void FieldRowModel::reload()
{
    // Without rows there is no first or last index to announce.
    if (!m_rows.empty())
        emit dataChanged(index(0), index(int(m_rows.size()) - 1));
}

int FieldRowModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_rows.size()); }

QVariant FieldRowModel::data(const QModelIndex& index, int role) const
{
    GridCellController* row = controllerAt(index.row());
    if (!row || index.column() != 0)
        return {};
    if (role == Qt::DisplayRole)
        return row->name();
    // The pointer travels as void*, so readers must cast it back to exactly GridCellController*.
    if (role == controllerRole)
        return QVariant::fromValue(static_cast<void*>(row));
    return {};
}

FieldRowDelegate::FieldRowDelegate(Style style, QObject* parent) : QStyledItemDelegate(parent), m_style(style) {}

// The measurer is held as a bare pointer, so one that is set must outlive its use here.
const TextMeasurer& FieldRowDelegate::measurer() const { return m_measurer ? *m_measurer : TextMeasurer::qt(); }

QString FieldRowDelegate::displayedName(const GridCellController& row)
{
    const QString name = row.name();
    if (row.isHeader() || name.isEmpty() || name.endsWith(':'))
        return name;
    return name + ':';
}

// In the grid a header has a fixed height and any other row is at least 1 high; in the details
// style the controller's height is used as it is.
qreal FieldRowDelegate::rowHeight(const GridCellController& row, qreal tableWidth) const
{
    if (m_style == Style::Grid && row.isHeader())
        return kHeaderHeight;
    const qreal height = row.rowHeight(tableWidth, measurer());
    return m_style == Style::Grid && height <= 0 ? 1 : height;
}

QSize FieldRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* row = static_cast<GridCellController*>(index.data(FieldRowModel::controllerRole).value<void*>());
    if (!row)
        return {};
    // The wrap width is taken from the whole table; the option's rectangle serves only when no
    // widget is given.
    const QWidget* table = option.widget;
    const qreal width = table ? table->width() : option.rect.width();
    // Rounded up so that a fractional text height is not cut: 17.2 becomes 18.
    return QSize(int(width), int(std::ceil(rowHeight(*row, width))));
}

void FieldRowDelegate::paintHeader(QPainter& painter, const QRect& frame, const GridCellController& row) const
{
    const qreal w = frame.width() + 3;
    qreal titleX = frame.x();
    const QImage picture(":/bundle/" + row.imageName() + ".png");
    // Without a usable picture the title starts at the left edge; a picture 24 wide moves it 29 to
    // the right.
    if (!row.imageName().isEmpty() && !picture.isNull()) {
        const QSizeF size = picture.deviceIndependentSize();
        painter.drawImage(QPointF(frame.x(), frame.y() + (frame.height() - size.height()) / 2), picture);
        titleX += size.width() + 5;
    }
    painter.setFont(sizedFont(GridCellController::textFont(), 18));
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    painter.drawText(QRectF(titleX, frame.y(), frame.right() - titleX, frame.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, row.name());
    painter.setPen(kNameColor);
    // QRect's bottom is its last pixel row, so adding 0.5 puts the line through the middle of that
    // row: a frame from 0 with height 40 has its bottom at 39 and the line at 39.5.
    painter.drawLine(QPointF(frame.x(), frame.bottom() + 0.5), QPointF(frame.x() + w, frame.bottom() + 0.5));
}

void FieldRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    auto* row = static_cast<GridCellController*>(index.data(FieldRowModel::controllerRole).value<void*>());
    if (!row)
        return;
    const QRect frame = option.rect;
    const QPalette& palette = option.palette;
    painter->save();
    painter->fillRect(frame, palette.color(QPalette::Base));
    // In the details style a header is drawn like any other row, though displayedName adds no
    // colon to it.
    if (row->isHeader() && m_style == Style::Grid) {
        paintHeader(*painter, frame, *row);
        painter->restore();
        return;
    }
    const qreal width = frame.width();
    const qreal top = frame.y() + (m_style == Style::Grid ? 2 : 0);
    const QString name = displayedName(*row);
    const bool hasName = !name.isEmpty();
    if (hasName) {
        const qreal wrap = GridCellController::nameWrapWidth(width);
        painter->setFont(GridCellController::textFont());
        painter->setPen(kNameColor);
        // The rectangle reaches 20 below the row; as the text is aligned to the top, this does not
        // move it.
        drawWrapped(*painter, QRectF(frame.x() + 5, top, wrap, frame.height() + 20), name,
                    Qt::AlignRight | Qt::AlignTop);
    }
    const QString value = row->value();
    if (!value.isEmpty()) {
        QFont font = GridCellController::textFont();
        QColor color = palette.color(QPalette::Text);
        qreal valueTop = top;
        if (row->isHiddenField()) {
            font = QFont(QStringLiteral("Inconsolata"));
            font.setPixelSize(15);
            valueTop -= 3; // the grid's rows: 1 point above the top; the details': 3 higher
        } else if (row->hasLinkedValue()) {
            font.setUnderline(true);
            color = palette.color(QPalette::Link);
        }
        // The column width is cut to a whole number before the margin is added: 90.7 gives an
        // offset of 95. Without a name the value moves to the left margin and gets the wrap width
        // for a nameless row.
        const qreal x =
            hasName ? frame.x() + std::trunc(GridCellController::nameColumnWidth(width)) + 5 : frame.x() + 5;
        painter->setFont(font);
        painter->setPen(color);
        drawWrapped(*painter,
                    QRectF(x, valueTop, GridCellController::valueWrapWidth(width, hasName), frame.height() + 20), value,
                    Qt::AlignLeft | Qt::AlignTop);
    }
    painter->restore();
}

FieldRowTable::FieldRowTable(FieldRowDelegate::Style style, QWidget* parent)
    : QTableView(parent), m_model(new FieldRowModel(this)), m_delegate(new FieldRowDelegate(style, this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    horizontalHeader()->hide();
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    setShowGrid(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without tracking, mouseMoveEvent would come only while a button is held, and the pointer
    // shape would not follow the rows.
    setMouseTracking(true);
    // Connected after setModel, which creates the selection model. The check for an empty
    // selection also ends the chain when rowSelected clears the selection, as that emits this
    // signal again.
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, [this](const QItemSelection& selected) {
        if (!selected.isEmpty())
            rowSelected(selected.indexes().first());
    });
}

void FieldRowTable::setRows(GridRows rows)
{
    m_model->setRows(std::move(rows));
    // A model reset does not measure the rows; this asks the delegate for their heights.
    resizeRowsToContents();
}

void FieldRowTable::reloadRows()
{
    m_model->reload();
    // A value shown or masked may wrap to a different number of lines, and announcing changed data
    // does not alter the row heights.
    resizeRowsToContents();
}

// Clearing the selection is also what lets a second click on the same row count, since it would
// otherwise select nothing new and send no signal. The controller is fetched first and decides in
// handleClick whether the rows need drawing again.
void FieldRowTable::rowSelected(const QModelIndex& index)
{
    if (!index.isValid())
        return;
    GridCellController* row = m_model->controllerAt(index.row());
    // The list never keeps a selection: a click acts and is forgotten.
    selectionModel()->clearSelection();
    if (row && row->handleClick())
        reloadRows();
}

QMenu* FieldRowTable::menuAtPoint(const QPoint& point) const
{
    const GridCellController* row = m_model->controllerAt(rowAt(point.y()));
    // Calling an empty std::function would throw, so a table without a menu callback answers null.
    return row && m_rowMenu ? m_rowMenu(*row) : nullptr;
}

void FieldRowTable::contextMenuEvent(QContextMenuEvent* event)
{
    // A scroll area's handlers get viewport positions.
    if (QMenu* menu = menuAtPoint(event->pos())) {
        // This returns at once while the menu stays open, so the menu must outlive this handler.
        menu->popup(event->globalPos());
        event->accept();
        return;
    }
    QTableView::contextMenuEvent(event);
}

void FieldRowTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // The new width changes where names and values wrap, and with that the heights.
    resizeRowsToContents();
}

void FieldRowTable::mouseMoveEvent(QMouseEvent* event)
{
    QTableView::mouseMoveEvent(event);
    // Only the vertical position counts, so the whole row acts as the link, not just its text.
    const GridCellController* row = m_model->controllerAt(rowAt(event->position().toPoint().y()));
    const bool clickable = row && (row->isHiddenField() || row->hasLinkedValue());
    viewport()->setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void FieldRowTable::leaveEvent(QEvent* event)
{
    QTableView::leaveEvent(event);
    viewport()->unsetCursor();
}
