#pragma once
#include <QObject>
#include <QPersistentModelIndex>

class FieldCopyMenu;
class QMenu;
class QTreeView;
class WalletDocument;

// The wallet tree's four context menus: the wallet (below the rows), a category, a card and a
// shortcut. A right click selects its row alone (or clears the selection below the last row),
// remembers it as contextMenuRow and opens the menu of that row's kind; each menu is brought up
// to date when it is about to show. The actions go to the document.
class ContextMenuController : public QObject {
    Q_OBJECT
public:
    ContextMenuController(WalletDocument& document, QTreeView& tree);

    QMenu* walletContextMenu() const { return m_walletMenu; }
    QMenu* categoryContextMenu() const { return m_categoryMenu; }
    QMenu* cardContextMenu() const { return m_cardMenu; }
    QMenu* shortcutContextMenu() const { return m_shortcutMenu; }
    // The menu of a card's field rows, notes and card-face items.
    FieldCopyMenu& fieldCopyMenu() const { return *m_fieldCopyMenu; }
    // What a right click at the point of the tree's viewport selects and opens; none for a row
    // without an object.
    QMenu* menuForPosition(const QPoint& position);
    // The row of the last right click; invalid below the rows.
    QModelIndex contextMenuRow() const { return m_contextMenuRow; }

private:
    QMenu* makeMenu(const char* objectName);
    void addAction(QMenu& menu, const QString& title, const char* objectName, void (ContextMenuController::*slot)());
    void updateWalletContextMenu();
    void updateCategoryContextMenu();
    bool anyTopLevelCategoryExpanded() const;

    void newCard();
    void newCategory();
    void deleteItem();
    void createShortcut();
    void copyCard();
    void cutCard();
    void pasteCard();
    void expandCategory();
    void collapseCategory();
    void expandAll();
    void collapseAll();
    void renameItem();
    void editItem();

    WalletDocument& m_ownerDocument;
    QTreeView& m_tree;
    QMenu* m_walletMenu;
    QMenu* m_categoryMenu;
    QMenu* m_cardMenu;
    QMenu* m_shortcutMenu;
    FieldCopyMenu* m_fieldCopyMenu;
    QPersistentModelIndex m_contextMenuRow;
};
