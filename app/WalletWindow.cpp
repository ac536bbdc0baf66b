/*
 * Puts one wallet document's window together and passes control between its parts. The constructor
 * builds the tree, search, card column, menu, toolbar and status bar in an order that lets later
 * parts use earlier ones, and then restores the saved sizes. The tree's selection drives the rest:
 * a change makes the document emit selectionChanged, which updates the card column and revalidates
 * the toolbar and menu. A collapsed navigation pane is out of the splitter, and that absence is
 * how the code recognises it. Tree state is kept as object IDs, not as model indexes.
 */
#include "app/WalletWindow.h"

#include "app/AppController.h"
#include "app/ContextMenuController.h"
#include "app/MainMenu.h"
#include "app/RecentCardsController.h"
#include "app/TreeRenameDelegate.h"
#include "app/WalletDocument.h"
#include "app/WalletPanes.h"
#include "app/WalletStatusBar.h"
#include "app/WalletToolbar.h"
#include "app/WalletTreeRowPicture.h"
#include "app/search/SearchController.h"
#include "app/search/SearchResultsModel.h"
#include "appkit/UserPreferences.h"
#include "appkit/widgets/CollapsingSplitView.h"
#include "appkit/widgets/TreeModelPaths.h"
#include "cardui/CardColumn.h"
#include "cardui/CardLayoutView.h"
#include "cardui/CardViewController.h"
#include "cardui/DetailsAndNotes.h"
#include "cardui/FieldCopyMenu.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridCellController.h"
#include "cardui/GridViewController.h"
#include "ui_WalletWindow.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletTreeModel.h"

#include <QCloseEvent>
#include <QDialog>
#include <QListWidget>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QTreeView>

namespace {

const QString kFrameKey = QStringLiteral("WalletDocument");
constexpr int kFirstWindowWidth = 700;
constexpr int kFirstTreeWidth = 245;
const QString kSplitterKey = QStringLiteral("MainSplitView");

uint64_t objectIdOf(const QModelIndex& index) { return index.data(WalletTreeModel::ObjectIdRole).toULongLong(); }

} // namespace

WalletWindow::WalletWindow(WalletDocument& document, const ShellServices& services)
    : m_document(document), m_ui(std::make_unique<Ui::WalletWindow>())
{
    m_ui->setupUi(this);
    setWindowTitle(document.documentName());
    // Qt doesn't delete the window when it closes; whoever holds it decides when it goes.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_splitter = m_ui->mainSplitView;
    m_navigation = m_ui->navigationViewPane;
    m_tree = m_ui->walletTree;
    m_recentTable = m_ui->recentCardsTableView;
    m_model = new WalletTreeModel(document.walletFile(), this);
    m_tree->setModel(m_model);
    // Renaming in place, and moving by dragging inside this tree.
    m_tree->setItemDelegate(new TreeRenameDelegate(
        [this](const QModelIndex& index, const QString& text) {
            // A row that no longer leads to an object lets the edit end; otherwise the document
            // judges the new text.
            WalletObject* object = m_model->objectAt(index);
            return !object || m_document.canEndRenaming(*object, text);
        },
        [this](const QModelIndex& index) {
            WalletObject* object = m_model->objectAt(index);
            return object ? walletTreeRowPicture(*object) : QImage();
        },
        m_tree));
    // An empty selection selects nothing in the document too.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, &document, [this, &document] {
        // Qt can keep a current row after the selection is emptied, so it is dropped before
        // listeners hear of the change. clearCurrentIndex emits no selectionChanged, so this
        // handler isn't entered again.
        if (!m_tree->selectionModel()->hasSelection())
            m_tree->selectionModel()->clearCurrentIndex();
        emit document.selectionChanged();
    });
    // The search takes the tree into its left column, which becomes the navigation's first page.
    m_search = new SearchController(document, *m_tree, services.crashReporter, services.syncWindows, this);
    m_navigation->insertWidget(0, m_search->leftColumn());
    // A page inserted before the current one doesn't become current by itself, so it is chosen
    // here. Page 0 is the wallet, page 1 the recent cards.
    m_navigation->setCurrentIndex(0);
    m_navigation->setMinimumSize(WalletPanes::minimumSizeOfPane(WalletPanes::Pane::Navigation));
    m_recentCards = new RecentCardsController(document, *m_recentTable);
    m_contextMenus = new ContextMenuController(document, *m_tree);

    makeCardColumn(services);
    // Connected before makeToolbar connects validateCommands, and Qt calls slots in connection
    // order: the card column already shows the new object when the toolbar and menu are validated.
    connect(&document, &WalletDocument::selectionChanged, this,
            [this] { m_cardColumn->showWalletObject(selectedObject()); });
    QWidget* column = m_cardColumn->widget();
    column->setObjectName("cardColumn");
    column->setMinimumSize(WalletPanes::minimumSizeOfPane(WalletPanes::Pane::Card));
    m_splitter->addWidget(column);
    m_splitter->setStretchFactor(1, 1);
    // The menu has to exist before the toolbar: event tests only m_toolbar before it calls
    // validateCommands, which uses both.
    m_menu = new MainMenu(*this, &document);
    makeToolbar();
    m_statusBar = new WalletStatusBar(*m_ui->statusBar, m_cardColumn->statusBarWidget(), services.informationWindows);
    connect(&m_statusBar->navigationControl(), &QTabBar::currentChanged, this,
            &WalletWindow::pressedNavigationSegmentControl);
    connect(m_statusBar, &WalletStatusBar::eprNotificationPressed, &document, &WalletDocument::showResetCardManager);
    connect(m_splitter, &QSplitter::splitterMoved, this, &WalletWindow::layoutStatusBarContainers);
    // Installed once the status bar and card column exist, because a resize or move of any of
    // these leads through eventFilter to layoutStatusBarContainers, which uses both. setUpFrame
    // comes after them for the same reason, as it may hide the navigation pane.
    for (QWidget* watched : {m_statusBar->area(), m_cardColumn->widget(), static_cast<QWidget*>(m_navigation)})
        watched->installEventFilter(this);
    setUpFrame();
}

void WalletWindow::setUpFrame()
{
    // Comes first because a new window takes its height from minimumSizeHint, which depends on the
    // splitter's minimum.
    updateMinimumContentSize();
    const QByteArray frame = UserPreferences::value(kFrameKey).toByteArray();
    if (frame.isEmpty() || !restoreGeometry(frame)) {
        // A first window: 700 wide and as tall as its minimum, the tree 245 wide.
        resize(kFirstWindowWidth, minimumSizeHint().height());
        // The handle takes its share of the width: with a handle 5 wide, the card column gets 700
        // - 245 - 5 = 450.
        m_splitter->setSizes({kFirstTreeWidth, kFirstWindowWidth - kFirstTreeWidth - m_splitter->handleWidth()});
    } else {
        m_splitter->restoreState(UserPreferences::value(kSplitterKey).toByteArray());
    }
    // The pane is taken out only after the divider is restored, because saveFrame stores a divider
    // position made with both columns in place. Nothing is saved here: the collapsed state is
    // already stored, and the pane's size at this moment would overwrite the one the user left.
    if (WalletPanes::isCollapsedPane(WalletPanes::Pane::Navigation))
        hideNavigationPane(false, false, false);
}

QSize WalletWindow::minimumContentSize() const
{
    // The status bar lies outside the splitter, so its 32 pixels are added: a splitter minimum of
    // 400 high gives 432.
    return m_splitter->minimumFrameSize() + QSize(0, WalletStatusBar::kHeight);
}

void WalletWindow::updateMinimumContentSize() { m_splitter->setMinimumSize(m_splitter->minimumFrameSize()); }

// Asks the splitter, not the stored preference that WalletPanes::isCollapsedPane returns. The two
// can differ, for instance in setUpFrame before the pane is taken out.
bool WalletWindow::isNavigationPaneCollapsed() const { return m_splitter->indexOf(m_navigation) < 0; }

void WalletWindow::hideNavigationPane(bool animate, bool saveSize, bool saveState)
{
    if (isNavigationPaneCollapsed())
        return;
    // The size has to be read before the collapse, while the pane still has its place in the
    // splitter.
    if (saveSize)
        WalletPanes::saveSize(m_navigation->size(), WalletPanes::Pane::Navigation);
    m_splitter->collapsePane(m_navigation, m_splitter->indexOf(m_cardColumn->widget()), animate);
    if (saveState)
        WalletPanes::setCollapsed(WalletPanes::Pane::Navigation, true);
    layoutStatusBarContainers();
}

void WalletWindow::showNavigationPane(bool animate)
{
    if (!isNavigationPaneCollapsed())
        return;
    // The left column goes back before the card column.
    const int cardIndex = m_splitter->indexOf(m_cardColumn->widget());
    // While the pane is out, the card column has index 0; inserting the pane there moves the card
    // column back to 1, the index that was given the stretch factor.
    m_splitter->unCollapsePane(m_navigation, WalletPanes::savedSizeOfPane(WalletPanes::Pane::Navigation), cardIndex,
                               animate, true);
    WalletPanes::setCollapsed(WalletPanes::Pane::Navigation, false);
    WalletPanes::saveSize(m_navigation->size(), WalletPanes::Pane::Navigation);
    layoutStatusBarContainers();
}

void WalletWindow::showHideNavigationPane()
{
    if (WalletPanes::isCollapsedPane(WalletPanes::Pane::Navigation) && isNavigationPaneCollapsed())
        showNavigationPane(true);
    else
        hideNavigationPane(true, true, true);
    // Which panes are in the splitter has just changed, so the minimum is worked out again.
    updateMinimumContentSize();
}

// Defined here because the unique_ptr members need complete types to delete, and this is where the
// generated Ui::WalletWindow is included.
WalletWindow::~WalletWindow() = default;

void WalletWindow::makeCardColumn(const ShellServices& services)
{
    m_cardColumn = std::make_unique<CardColumn>(m_document.walletFile(), services.fillgate, services.passwordGenerator);
    // A card-face item's, a grid row's and a details row's context menu is the window's field copy menu.
    const auto copyMenuFor = [owner =
                                  QPointer<WalletDocument>(&m_document)](std::optional<CopyableField> field) -> QMenu* {
        // The card views keep this callback, so it holds the document through a QPointer and
        // returns no menu once the document is gone or has no window.
        if (!owner || !owner->window())
            return nullptr;
        FieldCopyMenu& menu = owner->window()->contextMenus().fieldCopyMenu();
        // One menu serves every item and row, so its field is set each time just before the menu
        // is handed out. Rows may pass an empty field.
        menu.setRepresentedField(std::move(field));
        return menu.cardFaceContextMenu();
    };
    CardViewController& cards = m_cardColumn->cardViewController();
    cards.layoutView().setItemMenu([copyMenuFor](const CardLayoutItem& item) {
        return copyMenuFor(CopyableField{CopyableField::Kind::CardFaceItem, item.label, item.text,
                                         item.isCreditCardNumber, item.dataType == 1});
    });
    const auto rowMenu = [copyMenuFor](const GridCellController& row) { return copyMenuFor(row.copyableField()); };
    cards.gridController().tableView().setRowMenu(rowMenu);
    cards.detailsViewController().detailsTableView().setRowMenu(rowMenu);
}

void WalletWindow::makeToolbar()
{
    m_toolbar = std::make_unique<WalletToolbar>(*this);
    // The Lock and Security Manager commands test this pointer first and do nothing once the
    // document has been deleted.
    QPointer<WalletDocument> document(&m_document);
    const auto selected = [this] { return m_document.getSelectedWalletObject(); };
    m_toolbar->setCommand("Lock Wallet Item Identifier", {[document] {
                                                              if (document)
                                                                  document->lockWallet();
                                                          },
                                                          {}});
    m_toolbar->setCommand("New Category Item Identifier", {[this] { m_document.newTopLevelCategory(); }, {}});
    // Any selected object enables this, a card as well as a category.
    m_toolbar->setCommand("New Card Item Identifier",
                          {[this] { m_document.newCard(); }, [selected] { return selected() != nullptr; }});
    m_toolbar->setCommand("New Shortcut Item Identifier",
                          {[this] { m_document.createShortcut(); },
                           [this, selected] {
                               // Needs a selected card that isn't itself a shortcut. The null and
                               // isCard tests come first, so the wallet is asked only about a
                               // card's ID.
                               WalletObject* object = selected();
                               return object && object->isCard() &&
                                      !m_document.walletFile().isShortcut(object->objectid());
                           }});
    m_toolbar->setCommand("Security Manager Item Identifier", {[document] {
                                                                   if (document)
                                                                       document->showSecurityManager();
                                                               },
                                                               {}});
    // The controller is fetched at each click and each validation instead of being captured, so
    // these items follow whether it exists at that moment.
    m_toolbar->setCommand("Sync Now Item Identifier", {[] {
                                                           if (AppController* app = AppController::shared())
                                                               app->synchronizeNow();
                                                       },
                                                       [] { return AppController::shared() != nullptr; }});
    m_toolbar->setCommand("Sync Manager Item Identifier", {[document] {
                                                               if (AppController* app = AppController::shared())
                                                                   app->showSyncManager(document);
                                                           },
                                                           [] {
                                                               AppController* app = AppController::shared();
                                                               return app && app->isSyncManagerEnabled();
                                                           }});
    connect(&m_document, &WalletDocument::selectionChanged, this, &WalletWindow::validateCommands);
    // The Sync Manager rule can change while the selection stays the same, so it needs a signal of
    // its own to trigger validation.
    if (AppController* app = AppController::shared())
        connect(app, &AppController::syncManagerEnabledChanged, this, &WalletWindow::validateCommands);
}

void WalletWindow::validateCommands()
{
    // A closed wallet's window lives on, hidden, until the handler that closed it returns (a sync
    // run closes it inside its own): its rules would ask a closed wallet, which answers with an
    // error for the user.
    if (!m_document.walletFile().isOpen())
        return;
    m_toolbar->validate();
    m_menu->validate();
}

// Events can arrive while the constructor is still running; the toolbar test keeps validation out
// until makeToolbar has started its work. The base class still handles each event.
bool WalletWindow::event(QEvent* event)
{
    // Whatever changed while the window was behind another (a sync, a wizard, an alert), the toolbar
    // and the menu show it when the window comes to the front.
    if ((event->type() == QEvent::WindowActivate || event->type() == QEvent::Show) && m_toolbar)
        validateCommands();
    return QMainWindow::event(event);
}

// Reached both from the tab bar's signal and by direct calls. Called with 0 while tab 1 is
// current, it switches the page and then the tab; the tab's signal enters this method again with
// 0, the indexes now match, and the recursion ends there. Any segment other than 0 shows page 1.
void WalletWindow::pressedNavigationSegmentControl(int segment)
{
    m_navigation->setCurrentIndex(segment == 0 ? 0 : 1);
    if (m_statusBar->navigationControl().currentIndex() != segment)
        m_statusBar->navigationControl().setCurrentIndex(segment);
    if (segment == 0)
        m_search->setFirstResponder();
}

bool WalletWindow::isShowingWhatsNewNotice() const { return m_statusBar->isShowingWhatsNewNotice(); }

bool WalletWindow::isShowingRecentCards() const { return m_navigation->currentIndex() == 1; }

void WalletWindow::pressedFindMenu()
{
    if (isShowingRecentCards())
        pressedNavigationSegmentControl(0);
    m_search->setFirstResponder();
}

bool WalletWindow::showTreeAndSelectRecentCard()
{
    m_search->toggleWalletAndSearchResults(false);
    return m_recentCards->selectFirstRecentCardThatExists();
}

bool WalletWindow::hasSearchResults() const { return m_search->results().rowCount() > 0; }

// In Qt a row can be current without being selected, for example after its selection is toggled
// off. Only a row that is both counts here, and otherwise selectedObject gives null and
// selectedPath an empty path.
QModelIndex WalletWindow::selectedIndex() const
{
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    return current.isValid() && m_tree->selectionModel()->isSelected(current) ? current : QModelIndex();
}

WalletObject* WalletWindow::selectedObject() const
{
    const QModelIndex selected = selectedIndex();
    return selected.isValid() ? m_model->objectAt(selected) : nullptr;
}

IndexPath WalletWindow::selectedPath() const
{
    const QModelIndex selected = selectedIndex();
    return selected.isValid() ? TreeModelPaths::indexPathOfNode(selected) : IndexPath();
}

bool WalletWindow::selectPath(const IndexPath& path)
{
    const QModelIndex index = TreeModelPaths::nodeAtIndexPath(*m_model, path);
    if (!index.isValid())
        return false;
    // A row that is already current and selected counts as success and is left alone: no
    // selectionChanged, no expanding, no scrolling.
    if (m_tree->selectionModel()->currentIndex() == index && m_tree->selectionModel()->isSelected(index))
        return true;
    // Opening the ancestors also puts the row within reach of nodeForItem, which walks only the
    // rows the tree has laid out.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    // Makes the row both current and selected, as selectedIndex requires, and drops any earlier
    // selection.
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index);
    return true;
}

void WalletWindow::clearSelection()
{
    // A view has no selection model until it has a model. Clearing a selection runs the
    // constructor's handler, which drops the current row and has the document announce the change.
    if (m_tree->selectionModel())
        m_tree->selectionModel()->clearSelection();
}

QModelIndex WalletWindow::nodeForItem(const WalletObject& object) const
{
    // indexBelow follows the displayed rows and skips the children of a collapsed node: a closed
    // category with ten cards is one step. An object inside it therefore gives an invalid index,
    // and itemIsExpanded answers false. In an empty model the first index is already invalid.
    for (QModelIndex row = m_model->index(0, 0); row.isValid(); row = m_tree->indexBelow(row))
        if (objectIdOf(row) == object.objectid())
            return row;
    return QModelIndex();
}

bool WalletWindow::itemIsExpanded(const WalletObject& object) const
{
    const QModelIndex node = nodeForItem(object);
    return node.isValid() && m_tree->isExpanded(node);
}

void WalletWindow::keepTreeState()
{
    m_keptExpanded.clear();
    // Records IDs because indexes don't survive a model reset. The walk covers displayed rows
    // only, so a branch left open beneath a collapsed parent isn't recorded.
    for (QModelIndex row = m_model->index(0, 0); row.isValid(); row = m_tree->indexBelow(row))
        if (m_tree->isExpanded(row))
            m_keptExpanded.insert(objectIdOf(row));
    WalletObject* selected = selectedObject();
    // 0 stands for no selection, and restoreTreeState then leaves the selection as it is.
    m_keptSelection = selected ? selected->objectid() : 0;
}

void WalletWindow::restoreTreeState()
{
    for (uint64_t id : std::as_const(m_keptExpanded)) {
        const QModelIndex index = m_model->indexOfObject(id);
        // An object that has since left the model has no index and is passed over.
        if (index.isValid())
            m_tree->expand(index);
    }
    if (m_keptSelection)
        m_document.selectObject(m_keptSelection);
    // Emptied after use, so a second restore without a new keepTreeState changes nothing.
    m_keptExpanded.clear();
    m_keptSelection = 0;
}

// While the pane is collapsed, the divider stored earlier stays, and setUpFrame restores that
// split before taking the pane out again.
void WalletWindow::saveFrame()
{
    UserPreferences::setValue(kFrameKey, saveGeometry());
    // The divider is kept only while both columns show.
    if (!isNavigationPaneCollapsed())
        UserPreferences::setValue(kSplitterKey, m_splitter->saveState());
}

// Only observes: each event goes on to the base class. Laying out the containers resizes children
// of the status bar's area, not the three watched widgets, so it doesn't trigger itself.
bool WalletWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The columns and the status bar settle their sizes in their own layout passes.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        layoutStatusBarContainers();
    return QMainWindow::eventFilter(watched, event);
}

QWidget* WalletWindow::statusBarLeftContainerView() const { return m_statusBar->leftContainer(); }

QWidget* WalletWindow::statusBarRightContainerView() const { return m_statusBar->rightContainer(); }

void WalletWindow::layoutStatusBarContainers()
{
    m_statusBar->layoutContainers(*this, *m_navigation, !isNavigationPaneCollapsed(), *m_cardColumn->widget());
}

void WalletWindow::dismissSheets()
{
    // Limited to visible, window-modal dialogs that are direct children of this window; its other
    // dialogs stay open. reject ends each one as a cancel.
    for (auto* dialog : findChildren<QDialog*>(Qt::FindDirectChildrenOnly))
        if (dialog->isVisible() && dialog->windowModality() == Qt::WindowModal)
            dialog->reject();
}

void WalletWindow::setEPRNotificationVisible(bool visible) { m_statusBar->setEPRNotificationVisible(visible); }

void WalletWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // The test keeps a document that is already closed from being closed a second time when its
    // window closes after it.
    if (!m_document.isClosed())
        m_document.close();
}
