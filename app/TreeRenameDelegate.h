#pragma once
#include "appkit/widgets/ImageAndTextDelegate.h"
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

#include <functional>

// Renaming in the wallet tree: the typed name is committed only when the check accepts it (it
// tells the user why not); otherwise editing goes on. Escape still cancels.
class TreeRenameDelegate : public ImageAndTextDelegate {
    Q_OBJECT
public:
    using Check = std::function<bool(const QModelIndex& index, const QString& text)>;
    TreeRenameDelegate(Check canEndEditing, PictureSource pictures, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* editor, QEvent* event) override;

private:
    Check m_canEndEditing;
    mutable QPersistentModelIndex m_editing;
    bool m_checking = false;
};
