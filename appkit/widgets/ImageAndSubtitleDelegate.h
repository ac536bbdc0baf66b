#pragma once
#include <QStyledItemDelegate>

// Draws a row as a picture with a title line and a smaller subtitle line: the picture in the
// square at (x + 5, y + 3) of side h - 6, the text column from x + h + 10, the title (13 pt) in
// the upper half, the subtitle (10 pt, dimmed) in the lower half. Title: the display role;
// subtitle: subtitleRole; picture: the decoration role.
class ImageAndSubtitleDelegate : public QStyledItemDelegate {
public:
    static constexpr int subtitleRole = Qt::UserRole + 1;

    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
