#include "app/WalletWindow.h"

#include "app/AppController.h"
#include "app/ContextMenuController.h"
#include "app/MainMenu.h"
#include "app/RecentCardsController.h"
#include "app/TreeRenameDelegate.h"
#include "app/WalletDocument.h"
#include "app/WalletPanes.h"
#include "app/WalletToolbar.h"
#include "app/WalletTreeRowPicture.h"
#include "app/search/SearchController.h"
#include "appkit/UserPreferences.h"
#include "appkit/services/InformationWindowsService.h"
#include "appkit/services/NeighbourServices.h"
#include "appkit/widgets/CollapsingSplitView.h"
#include "appkit/widgets/TreeModelPaths.h"
#include "base/qt/NotificationCenter.h"
#include "cardui/CardColumn.h"
#include "cardui/CardLayoutView.h"
#include "cardui/CardViewController.h"
#include "cardui/DetailsAndNotes.h"
#include "cardui/FieldCopyMenu.h"
#include "cardui/FieldRowTable.h"
#include "cardui/GridCellController.h"
#include "cardui/GridViewController.h"
#include "walletmodel/CategoryObject.h"
#include "walletmodel/WalletTreeModel.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString kFrameKey = QStringLiteral("WalletDocument");
constexpr int kStatusBarHeight = 32;
constexpr int kFirstWindowWidth = 700;
constexpr int kFirstTreeWidth = 245;
const QString kSplitterKey = QStringLiteral("MainSplitView");

uint64_t objectIdOf(const QModelIndex& index) { return index.data(WalletTreeModel::ObjectIdRole).toULongLong(); }

} // namespace

WalletWindow::WalletWindow(WalletDocument& document) : m_document(document)
{
    setObjectName("walletWindow");
    setWindowTitle(document.documentName());
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_splitter = new CollapsingSplitView(Qt::Horizontal, this);
    m_splitter->setObjectName("mainSplitView");
    m_navigation = new QStackedWidget(m_splitter);
    m_navigation->setObjectName("navigationViewPane");
    m_tree = new QTreeView(m_navigation);
    m_tree->setObjectName("walletTree");
    m_tree->setHeaderHidden(true);
    m_model = new WalletTreeModel(document.walletFile(), this);
    m_tree->setModel(m_model);
    // Renaming in place, and moving by dragging inside this tree.
    m_tree->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    m_tree->setItemDelegate(new TreeRenameDelegate(
        [this](const QModelIndex& index, const QString& text) {
            WalletObject* object = m_model->objectAt(index);
            return !object || m_document.canEndRenaming(*object, text);
        },
        [this](const QModelIndex& index) {
            WalletObject* object = m_model->objectAt(index);
            return object ? walletTreeRowPicture(*object) : QImage();
        },
        m_tree));
    m_tree->setDragEnabled(true);
    m_tree->setAcceptDrops(true);
    m_tree->setDropIndicatorShown(true);
    m_tree->setDragDropMode(QAbstractItemView::InternalMove);
    m_tree->setDefaultDropAction(Qt::MoveAction);
    // An empty selection selects nothing in the document too.
    connect(m_tree->selectionModel(), &QItemSelectionModel::selectionChanged, &document, [this, &document] {
        if (!m_tree->selectionModel()->hasSelection())
            m_tree->selectionModel()->clearCurrentIndex();
        emit document.selectionChanged();
    });
    m_search = new SearchController(document, *m_tree, this);
    m_navigation->addWidget(m_search->leftColumn());
    auto* recentPane = new QWidget(m_navigation);
    recentPane->setObjectName("recentCardsViewPane");
    auto* recentLayout = new QVBoxLayout(recentPane);
    recentLayout->setContentsMargins(0, 0, 0, 0);
    recentLayout->setSpacing(0);
    auto* recentHeader = new QLabel(tr("Recent Cards"), recentPane);
    recentHeader->setObjectName("recentCardsHeader");
    recentHeader->setMargin(4);
    recentLayout->addWidget(recentHeader);
    m_recentTable = new QListWidget(recentPane);
    m_recentTable->setObjectName("recentCardsTableView");
    recentLayout->addWidget(m_recentTable);
    m_navigation->addWidget(recentPane);
    m_navigation->setMinimumSize(WalletPanes::minimumSizeOfPane(WalletPanes::Pane::Navigation));
    m_splitter->addWidget(m_navigation);
    m_recentCards = new RecentCardsController(document, *m_recentTable);
    m_contextMenus = new ContextMenuController(document, *m_tree);

    makeCardColumn();
    connect(&document, &WalletDocument::selectionChanged, this,
            [this] { m_cardColumn->showWalletObject(selectedObject()); });
    QWidget* column = m_cardColumn->widget();
    column->setObjectName("cardColumn");
    column->setMinimumSize(WalletPanes::minimumSizeOfPane(WalletPanes::Pane::Card));
    m_splitter->addWidget(column);
    m_splitter->setStretchFactor(1, 1);
    setCentralWidget(m_splitter);
    m_menu = new MainMenu(*this, &document);
    makeToolbar();
    m_navigationControl = new QTabBar;
    m_navigationControl->setObjectName("navigationSegmentControl");
    m_navigationControl->addTab(tr("Wallet"));
    m_navigationControl->addTab(tr("Recent Cards"));
    connect(m_navigationControl, &QTabBar::currentChanged, this, &WalletWindow::pressedNavigationSegmentControl);
    QStatusBar* bar = statusBar();
    bar->setObjectName("statusBar");
    bar->setFixedHeight(kStatusBarHeight);
    bar->setSizeGripEnabled(false);
    m_statusBarArea = new QWidget(bar);
    m_statusBarArea->setObjectName("statusBarArea");
    bar->addWidget(m_statusBarArea, 1);
    const auto centring = [this](const char* name) {
        auto* container = new QWidget(m_statusBarArea);
        container->setObjectName(name);
        auto* layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        layout->addStretch(1);
        return container;
    };
    m_statusBarLeft = centring("statusBarLeftContainerView");
    m_statusBarRight = centring("statusBarRightContainerView");
    static_cast<QHBoxLayout*>(m_statusBarLeft->layout())->insertWidget(1, m_navigationControl);
    // The card views' display-type control sits centred under the card column.
    if (QWidget* displayTypeControl = m_cardColumn->statusBarWidget())
        static_cast<QHBoxLayout*>(m_statusBarRight->layout())->insertWidget(1, displayTypeControl);
    connect(m_splitter, &QSplitter::splitterMoved, this, &WalletWindow::layoutStatusBarContainers);
    for (QWidget* watched : {m_statusBarArea, m_cardColumn->widget(), static_cast<QWidget*>(m_navigation)})
        watched->installEventFilter(this);
    // The notice suggesting an emergency password reset key card.
    m_eprNotificationButton = new QPushButton(tr("Create an Emergency Password Reset Key Card"), this);
    m_eprNotificationButton->setObjectName("eprNotificationButton");
    m_eprNotificationButton->hide();
    bar->addPermanentWidget(m_eprNotificationButton);
    connect(m_eprNotificationButton, &QPushButton::clicked, &document, &WalletDocument::showResetCardManager);
    makeWhatsNewNotice(*bar);
    setUpFrame();
}

void WalletWindow::setUpFrame()
{
    updateMinimumContentSize();
    const QByteArray frame = UserPreferences::value(kFrameKey).toByteArray();
    if (frame.isEmpty() || !restoreGeometry(frame)) {
        // A first window: 700 wide and as tall as its minimum, the tree 245 wide.
        resize(kFirstWindowWidth, minimumSizeHint().height());
        m_splitter->setSizes({kFirstTreeWidth, kFirstWindowWidth - kFirstTreeWidth - m_splitter->handleWidth()});
    } else {
        m_splitter->restoreState(UserPreferences::value(kSplitterKey).toByteArray());
    }
    if (WalletPanes::isCollapsedPane(WalletPanes::Pane::Navigation))
        hideNavigationPane(false, false, false);
}

QSize WalletWindow::minimumContentSize() const { return m_splitter->minimumFrameSize() + QSize(0, kStatusBarHeight); }

void WalletWindow::updateMinimumContentSize() { m_splitter->setMinimumSize(m_splitter->minimumFrameSize()); }

bool WalletWindow::isNavigationPaneCollapsed() const { return m_splitter->indexOf(m_navigation) < 0; }

void WalletWindow::hideNavigationPane(bool animate, bool saveSize, bool saveState)
{
    if (isNavigationPaneCollapsed())
        return;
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
    updateMinimumContentSize();
}

WalletWindow::~WalletWindow() = default;

void WalletWindow::makeCardColumn()
{
    m_cardColumn = std::make_unique<CardColumn>(m_document.walletFile());
    // A card-face item's, a grid row's and a details row's context menu is the window's field copy menu.
    const auto copyMenuFor = [owner =
                                  QPointer<WalletDocument>(&m_document)](std::optional<CopyableField> field) -> QMenu* {
        if (!owner || !owner->window())
            return nullptr;
        FieldCopyMenu& menu = owner->window()->contextMenus().fieldCopyMenu();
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
    QPointer<WalletDocument> document(&m_document);
    const auto selected = [this] { return m_document.getSelectedWalletObject(); };
    m_toolbar->setCommand("Lock Wallet Item Identifier", {[document] {
                                                              if (document)
                                                                  document->lockWallet();
                                                          },
                                                          {}});
    m_toolbar->setCommand("New Category Item Identifier", {[this] { m_document.newTopLevelCategory(); }, {}});
    m_toolbar->setCommand("New Card Item Identifier",
                          {[this] { m_document.newCard(); }, [selected] { return selected() != nullptr; }});
    m_toolbar->setCommand("New Shortcut Item Identifier",
                          {[this] { m_document.createShortcut(); },
                           [this, selected] {
                               WalletObject* object = selected();
                               return object && object->isCard() &&
                                      !m_document.walletFile().isShortcut(object->objectid());
                           }});
    m_toolbar->setCommand("Security Manager Item Identifier", {[document] {
                                                                   if (document)
                                                                       document->showSecurityManager();
                                                               },
                                                               {}});
    m_toolbar->setCommand("Sync Now Item Identifier", {[] {
                                                           if (AppController* app = AppController::shared())
                                                               app->synchronizeNow();
                                                       },
                                                       [] {
                                                           AppController* app = AppController::shared();
                                                           return app && app->isSyncNowAvailable();
                                                       }});
    m_toolbar->setCommand("Sync Manager Item Identifier", {[document] {
                                                               if (AppController* app = AppController::shared())
                                                                   app->showSyncManager(document);
                                                           },
                                                           [] {
                                                               AppController* app = AppController::shared();
                                                               return app && app->isSyncManagerEnabled();
                                                           }});
    connect(&m_document, &WalletDocument::selectionChanged, this, [this] { m_toolbar->validate(); });
}

void WalletWindow::pressedNavigationSegmentControl(int segment)
{
    m_navigation->setCurrentIndex(segment == 0 ? 0 : 1);
    if (m_navigationControl->currentIndex() != segment)
        m_navigationControl->setCurrentIndex(segment);
    if (segment == 0)
        m_search->setFirstResponder();
}

void WalletWindow::makeWhatsNewNotice(QStatusBar& bar)
{
    m_notificationButton = new QToolButton(&bar);
    m_notificationButton->setObjectName("notificationButton");
    m_notificationButton->setText(tr("What's New"));
    m_notificationButton->setToolTip(tr("See what is new in this version of Kestrin"));
    bar.addPermanentWidget(m_notificationButton);
    connect(m_notificationButton, &QToolButton::clicked, this, [] {
        if (AppController* app = AppController::shared())
            app->showWhatsNew();
    });
    InformationWindowsService* information = NeighbourServices::informationWindows();
    const bool due = information && information->showNotification();
    m_notificationButton->setVisible(due);
    if (!due)
        return;
    m_whatsNewSeen = NotificationCenter::defaultCenter().addObserver(InformationWindowsService::didShowWhatsNew,
                                                                     nullptr, [this](const Notification&) {
                                                                         m_notificationButton->hide();
                                                                         m_whatsNewSeen = ObservationToken();
                                                                     });
}

bool WalletWindow::isShowingWhatsNewNotice() const { return !m_notificationButton->isHidden(); }

bool WalletWindow::isShowingRecentCards() const { return m_navigation->currentIndex() == 1; }

WalletObject* WalletWindow::selectedObject() const
{
    const QModelIndex current = m_tree->selectionModel()->currentIndex();
    if (!current.isValid() || !m_tree->selectionModel()->isSelected(current))
        return nullptr;
    return m_model->objectAt(current);
}

bool WalletWindow::selectPath(const IndexPath& path)
{
    const QModelIndex index = TreeModelPaths::nodeAtIndexPath(*m_model, path);
    if (!index.isValid())
        return false;
    if (m_tree->selectionModel()->currentIndex() == index && m_tree->selectionModel()->isSelected(index))
        return true;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_tree->expand(parent);
    m_tree->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    m_tree->scrollTo(index);
    return true;
}

void WalletWindow::clearSelection()
{
    if (m_tree->selectionModel())
        m_tree->selectionModel()->clearSelection();
}

QModelIndex WalletWindow::nodeForItem(const WalletObject& object) const
{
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
    for (QModelIndex row = m_model->index(0, 0); row.isValid(); row = m_tree->indexBelow(row))
        if (m_tree->isExpanded(row))
            m_keptExpanded.insert(objectIdOf(row));
    WalletObject* selected = selectedObject();
    m_keptSelection = selected ? selected->objectid() : 0;
}

void WalletWindow::restoreTreeState()
{
    for (uint64_t id : std::as_const(m_keptExpanded)) {
        const QModelIndex index = m_model->indexOfObject(id);
        if (index.isValid())
            m_tree->expand(index);
    }
    if (m_keptSelection)
        m_document.selectObject(m_keptSelection);
    m_keptExpanded.clear();
    m_keptSelection = 0;
}

void WalletWindow::saveFrame()
{
    UserPreferences::setValue(kFrameKey, saveGeometry());
    // The divider is kept only while both columns show.
    if (!isNavigationPaneCollapsed())
        UserPreferences::setValue(kSplitterKey, m_splitter->saveState());
}

bool WalletWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The columns and the status bar settle their sizes in their own layout passes.
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move)
        layoutStatusBarContainers();
    return QMainWindow::eventFilter(watched, event);
}

void WalletWindow::layoutStatusBarContainers()
{
    // The containers take their columns' x and width, in the status bar's own coordinates, but end
    // where the area does: a notice at the bar's right end would otherwise cover their controls.
    const auto place = [this](QWidget* container, QWidget* column, bool shown) {
        container->setVisible(shown);
        if (!shown)
            return;
        const int x = column->mapTo(this, QPoint(0, 0)).x() - m_statusBarArea->mapTo(this, QPoint(0, 0)).x();
        const int width = std::max(0, std::min(column->width(), m_statusBarArea->width() - x));
        container->setGeometry(x, 0, width, m_statusBarArea->height());
    };
    place(m_statusBarLeft, m_navigation, !isNavigationPaneCollapsed());
    place(m_statusBarRight, m_cardColumn->widget(), true);
}

void WalletWindow::setEPRNotificationVisible(bool visible) { m_eprNotificationButton->setVisible(visible); }

void WalletWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    if (!m_document.isClosed())
        m_document.close();
}
