/*
 * Paints item rows in two style passes with a picture between them: first the panel without text,
 * then the picture, then the text clipped to what the picture leaves free. The picture is asked of
 * the source afresh for each paint, size hint and editor placement, and its size feeds the shared
 * geometry helpers, so that the drawn text and the open editor start at the same x.
 */
#include "appkit/widgets/ImageAndTextDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kPictureInset = 3;

} // namespace

ImageAndTextDelegate::ImageAndTextDelegate(PictureSource pictures, QObject* parent)
    : QStyledItemDelegate(parent), m_pictures(std::move(pictures))
{}

QRect ImageAndTextDelegate::pictureRect(const QRect& cell, const QSize& picture)
{
    // Integer division truncates toward zero, so each sign has its own branch: 5 free points give
    // 3, while a picture 5 points too tall gives -2.
    const int free = cell.height() - picture.height();
    const int top = free > 0 ? (free + 1) / 2 : -((-free) / 2); // ceiling of free / 2
    return QRect(QPoint(cell.x() + kPictureInset, cell.y() + top), picture);
}

QRect ImageAndTextDelegate::textRect(const QRect& cell, const QSize& picture)
{
    // A null picture has size 0 x 0, so the text then starts just 3 points in.
    return cell.adjusted(picture.width() + kPictureInset, 0, 0, 0);
}

void ImageAndTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const QImage picture = m_pictures ? m_pictures(index) : QImage();
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    // initStyleOption may have put the model's own decoration in; left there, the style would draw
    // it and shift the text.
    row.features &= ~QStyleOptionViewItem::HasDecoration;
    row.icon = QIcon();
    const QStyle* style = row.widget ? row.widget->style() : QApplication::style();

    QStyleOptionViewItem background(row);
    background.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, row.widget);
    if (!picture.isNull())
        painter->drawImage(pictureRect(row.rect, picture.size()), picture);

    row.rect = textRect(row.rect, picture.size());
    // A second background would cover the picture's surroundings, and a second focus frame would
    // enclose the text alone.
    row.backgroundBrush = Qt::NoBrush;
    row.state &= ~QStyle::State_HasFocus;
    QStyleOptionViewItem text(row);
    // The background is drawn already; draw only the text over it.
    text.showDecorationSelected = false;
    painter->save();
    painter->setClipRect(row.rect);
    style->drawControl(QStyle::CE_ItemViewItem, &text, painter, row.widget);
    painter->restore();
}

QSize ImageAndTextDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem row(option);
    initStyleOption(&row, index);
    row.features &= ~QStyleOptionViewItem::HasDecoration;
    const QImage picture = m_pictures ? m_pictures(index) : QImage();
    QSize size = QStyledItemDelegate::sizeHint(row, index);
    // A 16 x 16 picture beside a 50 x 14 text asks for 69 x 16.
    size.rwidth() += picture.isNull() ? kPictureInset : picture.width() + kPictureInset;
    size.rheight() = std::max(size.height(), picture.height());
    return size;
}

void ImageAndTextDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                const QModelIndex& index) const
{
    const QImage picture = m_pictures ? m_pictures(index) : QImage();
    QStyleOptionViewItem row(option);
    row.rect = textRect(option.rect, picture.size());
    QStyledItemDelegate::updateEditorGeometry(editor, row, index);
}
