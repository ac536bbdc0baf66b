#pragma once
#include "base/qt/ObservationToken.h"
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
class QStatusBar;
class QTabBar;
class RecentCardsController;
class WalletToolbar;
class WalletTreeModel;
class QPushButton;
class SearchController;
class QTreeView;
class WalletDocument;
class WalletObject;

// The window of one open wallet: the wallet's tree on the left, the card column on the right,
// and the menu bar. It is made once the wallet is open and its tree loaded. Closing it closes the
// document.
class WalletWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit WalletWindow(WalletDocument& document);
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
    // The status bar's two containers follow the left and the card column; each centres its
    // control (the navigation control on the left; the card views put theirs on the right).
    QWidget* statusBarLeftContainerView() const { return m_statusBarLeft; }
    QWidget* statusBarRightContainerView() const { return m_statusBarRight; }
    void layoutStatusBarContainers();
    // The What's New notice in the status bar: shown while the page is due, until it is seen.
    bool isShowingWhatsNewNotice() const;
    WalletObject* selectedObject() const;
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
    // The notice that suggests an emergency password reset key card.
    void setEPRNotificationVisible(bool visible);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeCardColumn();
    void makeToolbar();
    void makeWhatsNewNotice(QStatusBar& bar);
    void setUpFrame();
    void hideNavigationPane(bool animate, bool saveSize, bool saveState);
    void showNavigationPane(bool animate);
    void updateMinimumContentSize();

    WalletDocument& m_document;
    QTreeView* m_tree;
    SearchController* m_search;
    WalletTreeModel* m_model;
    CollapsingSplitView* m_splitter;
    MainMenu* m_menu;
    std::unique_ptr<WalletToolbar> m_toolbar;
    QStackedWidget* m_navigation;
    QListWidget* m_recentTable;
    RecentCardsController* m_recentCards;
    ContextMenuController* m_contextMenus;
    QTabBar* m_navigationControl;
    QWidget* m_statusBarArea;
    QWidget* m_statusBarLeft;
    QWidget* m_statusBarRight;
    class QToolButton* m_notificationButton = nullptr;
    ObservationToken m_whatsNewSeen;
    std::unique_ptr<CardColumn> m_cardColumn;
    QPushButton* m_eprNotificationButton;
    QSet<uint64_t> m_keptExpanded;
    uint64_t m_keptSelection = 0;
};
