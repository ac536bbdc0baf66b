#include "appkit/widgets/ImageAndSubtitleDelegate.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kRowHeight = 36;

void drawLine(QPainter& painter, const QRect& rect, const QString& text, int pointSize, const QColor& colour)
{
    QFont font = QApplication::font();
    font.setPointSize(pointSize);
    painter.setFont(font);
    painter.setPen(colour);
    const QString shown = QFontMetrics(font).elidedText(text, Qt::ElideRight, rect.width());
    painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter, shown);
}

} // namespace

void ImageAndSubtitleDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QStyleOptionViewItem background = option;
    initStyleOption(&background, index);
    background.text.clear();
    background.icon = QIcon();
    QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QRect cell = option.rect;
    const int h = cell.height();
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect square(cell.x() + 5, cell.y() + 3, h - 6, h - 6);
    const QVariant picture = index.data(Qt::DecorationRole);
    if (picture.canConvert<QIcon>())
        picture.value<QIcon>().paint(painter, square);
    else if (picture.canConvert<QPixmap>())
        painter->drawPixmap(square, picture.value<QPixmap>());

    const bool highlighted = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    const QColor titleColour = highlighted ? palette.highlightedText().color() : palette.text().color();
    const QColor subtitleColour =
        highlighted ? palette.highlightedText().color() : palette.color(QPalette::Disabled, QPalette::Text);
    const int textX = cell.x() + h + 10;
    const int textWidth = cell.right() + 1 - textX;
    drawLine(*painter, QRect(textX, cell.y(), textWidth, h / 2), index.data(Qt::DisplayRole).toString(), 13,
             titleColour);
    drawLine(*painter, QRect(textX, cell.y() + h / 2, textWidth, h / 2), index.data(subtitleRole).toString(), 10,
             subtitleColour);
    painter->restore();
}

QSize ImageAndSubtitleDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QSize(QStyledItemDelegate::sizeHint(option, index).width(), kRowHeight);
}
