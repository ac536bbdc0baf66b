#pragma once
#include "walletmodel/IndexPath.h"

#include <QMainWindow>
#include <QModelIndex>
#include <QSet>

#include <memory>

class CardColumn;
class CollapsingSplitView;
class ContextMenuController;
class MainMenu;
class QListWidget;
class QStackedWidget;
class RecentCardsController;
class WalletStatusBar;
class WalletToolbar;
class WalletTreeModel;
class SearchController;
class QTreeView;
class WalletDocument;
struct ShellServices;
class WalletObject;
namespace Ui {
class WalletWindow;
}

// The window of one open wallet: the wallet's tree on the left, the card column on the right,
// and the menu bar. Its panes come from its form (WalletWindow.ui), its menus from MainMenu's
// table, its status bar from WalletStatusBar. It is made once the wallet is open and its tree
// loaded; it answers the document's questions about what the window shows. Closing it closes the
// document.
class WalletWindow : public QMainWindow {
    Q_OBJECT
public:
    // The card column, the status bar and the search field's commands are handed the services they use.
    WalletWindow(WalletDocument& document, const ShellServices& services);
    ~WalletWindow() override;

    QTreeView* treeView() const { return m_tree; }
    SearchController& search() const { return *m_search; }
    MainMenu& menu() const { return *m_menu; }
    CardColumn& cardColumn() const { return *m_cardColumn; }
    WalletToolbar& toolbar() const { return *m_toolbar; }
    RecentCardsController& recentCards() const { return *m_recentCards; }
    ContextMenuController& contextMenus() const { return *m_contextMenus; }
    // The status bar's navigation control: 0 shows the tree, any other segment the recent cards.
    void pressedNavigationSegmentControl(int segment);
    bool isShowingRecentCards() const;
    // Edit > Find: the tree pane (from the recent cards), then the focus into the search field.
    void pressedFindMenu();
    // The wallet tree in place of the search results, and the first recent card that still
    // exists selected; false when none is.
    bool showTreeAndSelectRecentCard();
    bool hasSearchResults() const;
    // The status bar's two containers follow the left and the card column; each centres its
    // control (the navigation control on the left; the card views put theirs on the right).
    QWidget* statusBarLeftContainerView() const;
    QWidget* statusBarRightContainerView() const;
    void layoutStatusBarContainers();
    // The What's New notice in the status bar: shown while the page is due, until it is seen.
    bool isShowingWhatsNewNotice() const;
    WalletObject* selectedObject() const;
    // The tree path of the selected row; empty when none is.
    IndexPath selectedPath() const;
    // Selects the row at the tree path; true when the selection is that row now.
    bool selectPath(const IndexPath& path);
    void clearSelection();
    // The first visible row, from the top, that shows the object; invalid when none does.
    QModelIndex nodeForItem(const WalletObject& object) const;
    bool itemIsExpanded(const WalletObject& object) const;
    // Around a rebuild of the tree: the expanded categories and the selection are kept by id.
    void keepTreeState();
    void restoreTreeState();
    // Remembers the window's frame for the next wallet window.
    void saveFrame();
    CollapsingSplitView& mainSplitView() const { return *m_splitter; }
    // The left column: hidden (its size and state kept) or shown at its kept size, animated
    // unless the split view's animation is off.
    bool isNavigationPaneCollapsed() const;
    void showHideNavigationPane();
    // The main split view's minimum frame size plus the status bar's 32 points of height.
    QSize minimumContentSize() const;
    // Rejects the window-modal dialogs shown over the window (the auto-lock closes it).
    void dismissSheets();
    // The notice that suggests an emergency password reset key card.
    void setEPRNotificationVisible(bool visible);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The current row when it is selected.
    QModelIndex selectedIndex() const;
    void makeCardColumn(const ShellServices& services);
    void makeToolbar();
    // The toolbar's items and the menu's commands, by the same rules at the same moments.
    void validateCommands();
    void setUpFrame();
    void hideNavigationPane(bool animate, bool saveSize, bool saveState);
    void showNavigationPane(bool animate);
    void updateMinimumContentSize();

    WalletDocument& m_document;
    std::unique_ptr<Ui::WalletWindow> m_ui;
    QTreeView* m_tree;
    SearchController* m_search;
    WalletTreeModel* m_model;
    CollapsingSplitView* m_splitter;
    MainMenu* m_menu;
    std::unique_ptr<WalletToolbar> m_toolbar;
    QStackedWidget* m_navigation;
    QListWidget* m_recentTable;
    RecentCardsController* m_recentCards;
    WalletStatusBar* m_statusBar;
    ContextMenuController* m_contextMenus;
    std::unique_ptr<CardColumn> m_cardColumn;
    QSet<uint64_t> m_keptExpanded;
    uint64_t m_keptSelection = 0;
};
