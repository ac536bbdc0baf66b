/*
 * Lays out the emoji model's flat rows as a wrapping grid. The view asks the delegate for the size
 * of each row, and the delegate reads the row's kind from the model and the room from the view's
 * viewport, so sizes change with the widget. The blank last row is sized to give scrollToSection
 * enough scroll range to bring even the last header to the top.
 */
#include "cardui/EmojiCollectionView.h"

#include "cardui/EmojiCollectionModel.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

// Headers as wide as the list, emoji in square cells, and the blank last row as tall as the list.
class EmojiCellDelegate : public QStyledItemDelegate {
public:
    EmojiCellDelegate(EmojiCollectionView& view) : QStyledItemDelegate(&view), m_view(view) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        // A header this wide leaves no room for a cell beside it, so the emoji after it wrap to a
        // new line. A 300-pixel viewport with spacing 1 gives 297; the cell side is the lower
        // limit.
        const int width =
            std::max(EmojiCollectionView::kCellSide, m_view.viewport()->width() - 2 * m_view.spacing() - 1);
        switch (index.data(EmojiCollectionModel::KindRole).toInt()) {
        case EmojiCollectionModel::HeaderRow: return QSize(width, m_view.headerHeight());
        case EmojiCollectionModel::SpacerRow:
            // Together with the last section's header this fills the viewport: at height 400 and
            // header height 30 the blank row is 370 tall.
            return QSize(width, std::max(1, m_view.viewport()->height() - m_view.headerHeight()));
        default: return QSize(EmojiCollectionView::kCellSide, EmojiCollectionView::kCellSide);
        }
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const int kind = index.data(EmojiCollectionModel::KindRole).toInt();
        painter->save();
        if (kind == EmojiCollectionModel::HeaderRow) {
            QFont font = option.font;
            font.setBold(true);
            painter->setFont(font);
            painter->setPen(option.palette.color(QPalette::Active, QPalette::WindowText));
            painter->drawText(option.rect.adjusted(6, 0, -6, 0), Qt::AlignLeft | Qt::AlignVCenter,
                              index.data(Qt::DisplayRole).toString());
        } else if (kind == EmojiCollectionModel::EmojiRow) {
            if (option.state & QStyle::State_Selected)
                painter->fillRect(option.rect, option.palette.color(QPalette::Highlight));
            const QImage picture = index.data(Qt::DecorationRole).value<QImage>();
            if (!picture.isNull()) {
                const QSize room = option.rect.size() - QSize(6, 6);
                const bool fits = picture.width() <= room.width() && picture.height() <= room.height();
                // Pictures are only ever shrunk, never enlarged: the room in a 40-pixel cell is 34
                // by 34, so a 68 by 34 picture is drawn at 34 by 17.
                const QSize size = fits ? picture.size() : picture.size().scaled(room, Qt::KeepAspectRatio);
                QRect target(QPoint(0, 0), size);
                target.moveCenter(option.rect.center());
                painter->setRenderHint(QPainter::SmoothPixmapTransform);
                painter->drawImage(target, picture);
            }
        }
        painter->restore();
    }

private:
    EmojiCollectionView& m_view;
};

} // namespace

EmojiCollectionView::EmojiCollectionView(QWidget* parent) : QListView(parent), m_model(new EmojiCollectionModel(this))
{
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    // The layout is redone on a resize, which the header and blank rows need because their sizes
    // depend on the viewport.
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(false);
    setSpacing(1);
    // A steady width: the headers span it.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // The view does not take ownership in this call; the delegate is freed because its constructor
    // makes the view its parent.
    setItemDelegate(new EmojiCellDelegate(*this));
    setModel(m_model);
}

int EmojiCollectionView::headerHeight() const { return fontMetrics().height() + 10; }

void EmojiCollectionView::scrollToSection(int section)
{
    const QModelIndex header = m_model->headerIndex(section);
    if (!header.isValid())
        return;
    // Qt may have put off the layout after a model change or a resize, and visualRect would then
    // give old positions.
    executeDelayedItemsLayout();
    // The header's position is relative to the viewport, so it is added to the current value: at
    // value 500 with the header at 301 and spacing 1, the new value is 800.
    verticalScrollBar()->setValue(verticalScrollBar()->value() + visualRect(header).top() - spacing());
}
