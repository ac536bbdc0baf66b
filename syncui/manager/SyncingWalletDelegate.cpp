/*
 * Paints a row in two passes: the style draws the item without its text, then the logo, name and
 * folder are drawn over it by hand. The painting and the size hint share the margin and the
 * smaller font, so a change to either affects both.
 */
#include "syncui/manager/SyncingWalletDelegate.h"

#include "syncui/manager/SyncLocationIcons.h"
#include "syncui/manager/SyncingWalletsModel.h"

#include <QApplication>
#include <QPainter>

namespace {

constexpr int kMargin = 4;
constexpr int kLogoSize = 16;

QFont subtitleFont(const QFont& font)
{
    QFont smaller = font;
    // pointSizeF is -1 for a font sized in pixels, hence the fixed 9 points. A 10 point font gives
    // 8.5.
    smaller.setPointSizeF(font.pointSizeF() > 0 ? font.pointSizeF() * 0.85 : 9);
    return smaller;
}

} // namespace

void SyncingWalletDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    // With the text emptied, the style still draws the background and selection but not a second
    // copy of the name.
    item.text.clear();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

    // The pen, font and render hint set below are undone by the restore at the end, so they do not
    // leak into the next row.
    painter->save();
    static const QPixmap logo = syncSetupImage(QStringLiteral("WalletFileLogo32.tiff"));
    const QRect area = option.rect.adjusted(kMargin, kMargin, -kMargin, -kMargin);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(QRect(area.left(), area.top() + (area.height() - kLogoSize) / 2, kLogoSize, kLogoSize), logo);
    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorRole textRole = selected ? QPalette::HighlightedText : QPalette::Text;
    // Leaves the logo's 16 pixels and two margins free, so the text starts 24 pixels into the
    // area.
    QRect text = area.adjusted(kLogoSize + kMargin * 2, 0, 0, 0);
    const QFontMetrics titleMetrics(option.font);
    painter->setPen(option.palette.color(textRole));
    painter->setFont(option.font);
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                      titleMetrics.elidedText(index.data().toString(), Qt::ElideRight, text.width()));
    text.setTop(text.top() + titleMetrics.height());
    const QFont smaller = subtitleFont(option.font);
    painter->setFont(smaller);
    QColor dim = option.palette.color(textRole);
    // On a selected row the folder keeps the full highlight colour; otherwise it is drawn at 60
    // percent opacity.
    if (!selected)
        dim.setAlphaF(0.6f);
    painter->setPen(dim);
    // Cutting the middle keeps both the start and the end of a long path readable.
    painter->drawText(text, Qt::AlignLeft | Qt::AlignTop,
                      QFontMetrics(smaller).elidedText(index.data(SyncingWalletsModel::FolderRole).toString(),
                                                       Qt::ElideMiddle, text.width()));
    painter->restore();
}

QSize SyncingWalletDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Lines of 17 and 14 pixels with two margins of 4 make a row of 39.
    const int height = QFontMetrics(option.font).height() + QFontMetrics(subtitleFont(option.font)).height();
    return {200, height + kMargin * 2};
}
