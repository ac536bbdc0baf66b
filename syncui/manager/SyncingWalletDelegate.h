#pragma once
#include <QStyledItemDelegate>

// Draws a wallet set up for syncing on two lines: the wallet file logo at 16 pixels and the
// wallet's name, its folder below in a smaller, dimmer font.
class SyncingWalletDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
