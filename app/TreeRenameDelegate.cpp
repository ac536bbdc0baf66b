/*
 * Lets an inline edit end only when the typed name passes a check. createEditor remembers which
 * index is edited; eventFilter catches the loss of focus and the Return, Enter, Tab and Backtab
 * keys, asks the check, and either passes the event on or swallows it and gives the editor the
 * focus back.
 */
#include "app/TreeRenameDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

TreeRenameDelegate::TreeRenameDelegate(Check canEndEditing, PictureSource pictures, QObject* parent)
    : ImageAndTextDelegate(std::move(pictures), parent), m_canEndEditing(std::move(canEndEditing))
{}

QWidget* TreeRenameDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    m_editing = index;
    QWidget* editor = ImageAndTextDelegate::createEditor(parent, option, index);
    editor->setObjectName("treeNameEditor");
    return editor;
}

namespace {

bool endsEditing(const QEvent& event)
{
    if (event.type() == QEvent::FocusOut)
        return true;
    if (event.type() != QEvent::KeyPress)
        return false;
    switch (static_cast<const QKeyEvent&>(event).key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return true;
    default: return false;
    }
}

} // namespace

bool TreeRenameDelegate::eventFilter(QObject* object, QEvent* event)
{
    auto* editor = qobject_cast<QLineEdit*>(object);
    if (editor && endsEditing(*event)) {
        // The alert of a refused name takes the focus: that must not end the editing.
        if (m_checking)
            return true;
        m_checking = true;
        // The persistent index turns invalid when its row is removed; there is nothing left to
        // check then.
        const bool accepted = !m_editing.isValid() || m_canEndEditing(m_editing, editor->text());
        m_checking = false;
        if (!accepted) {
            editor->setFocus();
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
