/*
 * Builds the wallet tree's context menus and carries out their actions. A right click goes through
 * menuForPosition, which remembers the row and makes it the current one; an action then works on
 * that row in the tree or asks the document to work on its selection, so both mean the same
 * object. The enabled states are worked out as a menu is about to show, by finding its items again
 * through their object names, so a name changed in the constructor must be changed in the update
 * methods too.
 */
#include "app/ContextMenuController.h"

#include "app/WalletDocument.h"
#include "cardui/FieldCopyMenu.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletTreeModel.h"
#include "walletmodel/gui/CardClipboard.h"

#include <QMenu>
#include <QTreeView>

// The controller and its menus are children of the tree and are deleted with it. The document is
// held by reference and must outlive them.
ContextMenuController::ContextMenuController(WalletDocument& document, QTreeView& tree)
    : QObject(&tree), m_ownerDocument(document), m_tree(tree)
{
    m_walletMenu = makeMenu("walletContextMenu");
    addAction(*m_walletMenu, tr("New Category\u2026"), "newCategoryMenuItem", &ContextMenuController::newCategory);
    m_walletMenu->addSeparator();
    addAction(*m_walletMenu, tr("Expand All"), "expandAllWalletMenuItem", &ContextMenuController::expandAll);
    addAction(*m_walletMenu, tr("Collapse All"), "collapseAllWalletMenuItem", &ContextMenuController::collapseAll);
    // Refreshed at each showing because rows expand and collapse between showings without telling
    // the menu. The card and shortcut menus have no such hook, as nothing here disables their
    // items.
    connect(m_walletMenu, &QMenu::aboutToShow, this, &ContextMenuController::updateWalletContextMenu);

    m_categoryMenu = makeMenu("categoryContextMenu");
    addAction(*m_categoryMenu, tr("New Card\u2026"), "newCardMenuItem", &ContextMenuController::newCard);
    addAction(*m_categoryMenu, tr("New Category\u2026"), "newCategoryMenuItem", &ContextMenuController::newCategory);
    m_categoryMenu->addSeparator();
    addAction(*m_categoryMenu, tr("Paste"), "pasteMenuItem", &ContextMenuController::pasteCard);
    m_categoryMenu->addSeparator();
    addAction(*m_categoryMenu, tr("Rename"), "renameMenuItem", &ContextMenuController::renameItem);
    addAction(*m_categoryMenu, tr("Delete\u2026"), "deleteMenuItem", &ContextMenuController::deleteItem);
    m_categoryMenu->addSeparator();
    addAction(*m_categoryMenu, tr("Expand"), "expandCategoryMenuItem", &ContextMenuController::expandCategory);
    addAction(*m_categoryMenu, tr("Collapse"), "collapseCategoryMenuItem", &ContextMenuController::collapseCategory);
    addAction(*m_categoryMenu, tr("Expand All"), "expandAllMenuItem", &ContextMenuController::expandAll);
    addAction(*m_categoryMenu, tr("Collapse All"), "collapseAllMenuItem", &ContextMenuController::collapseAll);
    connect(m_categoryMenu, &QMenu::aboutToShow, this, &ContextMenuController::updateCategoryContextMenu);

    m_cardMenu = makeMenu("cardContextMenu");
    addAction(*m_cardMenu, tr("Edit"), "editMenuItem", &ContextMenuController::editItem);
    m_cardMenu->addSeparator();
    addAction(*m_cardMenu, tr("Cut"), "cutMenuItem", &ContextMenuController::cutCard);
    addAction(*m_cardMenu, tr("Copy"), "copyMenuItem", &ContextMenuController::copyCard);
    m_cardMenu->addSeparator();
    addAction(*m_cardMenu, tr("New Shortcut"), "newShortcutMenuItem", &ContextMenuController::createShortcut);
    addAction(*m_cardMenu, tr("Rename"), "renameMenuItem", &ContextMenuController::renameItem);
    addAction(*m_cardMenu, tr("Delete\u2026"), "deleteMenuItem", &ContextMenuController::deleteItem);

    m_shortcutMenu = makeMenu("shortcutContextMenu");
    addAction(*m_shortcutMenu, tr("Edit"), "editMenuItem", &ContextMenuController::editItem);
    addAction(*m_shortcutMenu, tr("Rename"), "renameMenuItem", &ContextMenuController::renameItem);
    addAction(*m_shortcutMenu, tr("Delete\u2026"), "deleteMenuItem", &ContextMenuController::deleteItem);

    // The tree never opens this one; the card views fetch it through the window.
    m_fieldCopyMenu = new FieldCopyMenu(&m_tree);

    // Without this policy the tree would not emit the signal connected below.
    m_tree.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_tree, &QWidget::customContextMenuRequested, this, [this](const QPoint& position) {
        // A scroll area reports the position in its viewport's coordinates, so the viewport does
        // the mapping, not the tree.
        if (QMenu* menu = menuForPosition(position))
            menu->popup(m_tree.viewport()->mapToGlobal(position));
    });
}

QMenu* ContextMenuController::makeMenu(const char* objectName)
{
    auto* menu = new QMenu(&m_tree);
    menu->setObjectName(objectName);
    return menu;
}

// Object names are unique only within one menu: deleteMenuItem exists in three of them. Look an
// item up from its own menu, not from the tree.
void ContextMenuController::addAction(QMenu& menu, const QString& title, const char* objectName,
                                      void (ContextMenuController::*slot)())
{
    QAction* action = menu.addAction(title);
    action->setObjectName(objectName);
    connect(action, &QAction::triggered, this, slot);
}

QMenu* ContextMenuController::menuForPosition(const QPoint& position)
{
    const QModelIndex row = m_tree.indexAt(position);
    // Kept as a persistent index, which follows the row when others are inserted or removed and
    // turns invalid when the row itself goes. That is why the actions test it again.
    m_contextMenuRow = row;
    if (!row.isValid()) {
        m_tree.clearSelection();
        return m_walletMenu;
    }
    // Must happen before the menu opens: actions such as Delete and Copy pass no row to the
    // document.
    m_tree.selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
    // The unchecked cast requires the tree to show a WalletTreeModel directly; a proxy model in
    // between would break it.
    auto* model = static_cast<WalletTreeModel*>(m_tree.model());
    WalletObject* object = model->objectAt(row);
    if (!object)
        return nullptr;
    if (!object->isCard())
        return m_categoryMenu;
    // A shortcut also answers true to isCard, so only the wallet file can tell the two apart, by
    // object id.
    return m_ownerDocument.walletFile().isShortcut(object->objectid()) ? m_shortcutMenu : m_cardMenu;
}

// Asks only about the categories the wallet lists itself, so a subcategory left expanded inside a
// collapsed one does not count. Without a window the answer is false.
bool ContextMenuController::anyTopLevelCategoryExpanded() const
{
    const WalletWindow* window = m_ownerDocument.window();
    if (!window)
        return false;
    for (const auto& category : m_ownerDocument.walletFile().categories())
        if (window->itemIsExpanded(*category))
            return true;
    return false;
}

void ContextMenuController::updateWalletContextMenu()
{
    m_walletMenu->findChild<QAction*>("collapseAllWalletMenuItem")->setEnabled(anyTopLevelCategoryExpanded());
}

void ContextMenuController::updateCategoryContextMenu()
{
    // With no remembered row the items keep the states of the last showing.
    if (!m_contextMenuRow.isValid())
        return;
    m_categoryMenu->findChild<QAction*>("collapseCategoryMenuItem")->setEnabled(m_tree.isExpanded(m_contextMenuRow));
    m_categoryMenu->findChild<QAction*>("collapseAllMenuItem")->setEnabled(anyTopLevelCategoryExpanded());
    m_categoryMenu->findChild<QAction*>("pasteMenuItem")->setEnabled(CardClipboard::pasteboardContainsCard());
}

void ContextMenuController::newCard() { m_ownerDocument.newCard(); }
void ContextMenuController::newCategory() { m_ownerDocument.newCategory(); }
void ContextMenuController::deleteItem() { m_ownerDocument.deleteSelected(); }
void ContextMenuController::createShortcut() { m_ownerDocument.createShortcut(); }
void ContextMenuController::copyCard() { m_ownerDocument.copyCardToPasteboard(false); }
// Cut and Copy share one document call and differ only in this flag.
void ContextMenuController::cutCard() { m_ownerDocument.copyCardToPasteboard(true); }
void ContextMenuController::pasteCard() { m_ownerDocument.pasteCardFromPasteboard(); }
void ContextMenuController::expandAll() { m_tree.expandAll(); }
void ContextMenuController::collapseAll() { m_tree.collapseAll(); }

void ContextMenuController::expandCategory()
{
    // Opens the whole branch, not just the next level.
    if (m_contextMenuRow.isValid())
        m_tree.expandRecursively(m_contextMenuRow);
}

namespace {

// Collapses the deepest rows first and the given row last. Collapsing only the given row would
// leave its descendants marked as expanded, and they would reappear open the next time it is
// expanded. For A holding B holding C the order is C, B, A.
void collapseRecursively(QTreeView& tree, const QModelIndex& index)
{
    for (int row = 0; row < tree.model()->rowCount(index); ++row)
        collapseRecursively(tree, tree.model()->index(row, 0, index));
    tree.collapse(index);
}

} // namespace

void ContextMenuController::collapseCategory()
{
    if (m_contextMenuRow.isValid())
        collapseRecursively(m_tree, m_contextMenuRow);
}

void ContextMenuController::renameItem()
{
    // Opens the tree's in-place editor, which works only if the model reports the row as editable.
    if (m_contextMenuRow.isValid())
        m_tree.edit(m_contextMenuRow);
}

void ContextMenuController::editItem()
{
    // Starts from the selection, not the remembered row; the right click has made them agree.
    WalletObject* selected = m_ownerDocument.getSelectedWalletObject();
    if (!selected)
        return;
    WalletDatabaseFile& wallet = m_ownerDocument.walletFile();
    // A shortcut is edited through its source card, which is selected first because
    // openPropertiesView takes no object. If the source is not found or cannot be selected,
    // nothing opens.
    if (selected->isCard() && wallet.isShortcut(selected->objectid())) {
        const std::shared_ptr<WalletObject> source =
            wallet.objectWithID(wallet.getSourceCardIdForShortcut(selected->objectid()));
        if (!source || !m_ownerDocument.selectWalletObject(source.get()))
            return;
    }
    m_ownerDocument.openPropertiesView();
}
