#include "syncui/manager/SyncManagerController.h"

#include "appkit/AppSeams.h"
#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/SyncDirectionTexts.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/SyncingWalletDelegate.h"
#include "syncui/run/SyncController.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/SyncOptionsController.h"
#include "ui_SyncManager.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>

namespace syncui {

SyncManagerController::SyncManagerController(QObject* parent) : QObject(parent) {}

SyncManagerController::~SyncManagerController() { delete m_window; }

void SyncManagerController::setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets)
{
    m_availableTargets = std::move(targets);
}

void SyncManagerController::showSyncManagerWindow(const QString& walletPath)
{
    m_closingSetup = false;
    m_startSyncAfterSyncSetup = false;
    if (!m_window)
        makeWindow();
    m_walletPath = walletPath;
    initializeSyncManager();
    AppSeams::modalRunner().runModal(*m_window);
    m_cloudServiceController.reset();
    m_syncSetup->save();
    m_syncSetup.reset();
    m_locations.setLinks({});
    delete m_window;
    m_editSheet = nullptr;
    m_addFolderSheet = nullptr;
    m_cloudServiceSheet = nullptr;
    m_directionMenu = nullptr;
    m_walletPath = QString("");
}

void SyncManagerController::makeWindow()
{
    m_window = new SyncManagerWindow;
    Ui::SyncManager& ui = m_window->ui();
    ui.locationTable->setModel(&m_locations);
    ui.locationTable->verticalHeader()->hide();
    ui.locationTable->horizontalHeader()->setStretchLastSection(true);
    ui.locationTable->setColumnWidth(SyncLocationsModel::Location, 220);
    ui.syncingWalletsList->setModel(&m_syncingWalletsModel);
    ui.syncingWalletsList->setItemDelegate(new SyncingWalletDelegate(ui.syncingWalletsList));
    ui.deviceSyncButton->setEnabled(phoneTargets() != nullptr);
    connect(ui.dropboxSetupButton, &QPushButton::clicked, this,
            [this] { openCloudServiceWizard(QStringLiteral("DropboxTarget"), QString(""), nullptr); });
    connect(ui.iCloudSetupButton, &QPushButton::clicked, this,
            [this] { openCloudServiceWizard(QStringLiteral("iCloudTarget"), QString(""), nullptr); });
    connect(ui.cloudSyncButton, &QPushButton::clicked, this, &SyncManagerController::pressedCloudSyncButton);
    connect(ui.gdriveSetupButton, &QPushButton::clicked, this,
            [this] { openCloudServiceWizard(QStringLiteral("GDriveTarget"), QString(""), nullptr); });
    connect(ui.oneDriveSetupButton, &QPushButton::clicked, this,
            [this] { openCloudServiceWizard(QStringLiteral("OneDriveTarget"), QString(""), nullptr); });

    m_directionMenu = new QMenu(m_window);
    m_directionMenu->setObjectName("directionMenu");
    const char* const itemNames[] = {"syncBothWaysItem", "walletOverwritesItem", "locationOverwritesItem",
                                     "noSyncItem"};
    for (int32_t direction = 0; direction <= 3; ++direction) {
        QAction* item = m_directionMenu->addAction(direction == 3 ? tr("Do Not Synchronize") : QString());
        item->setObjectName(itemNames[direction]);
        connect(item, &QAction::triggered, this,
                [this, direction] { pressedChangeSyncDirectionContextMenu(direction); });
    }
    m_directionMenu->addSeparator();
    QAction* download = m_directionMenu->addAction(tr("Download\u2026"));
    download->setObjectName("downloadItem");
    connect(download, &QAction::triggered, this, &SyncManagerController::pressedDownloadButton);
    connect(m_directionMenu, &QMenu::aboutToShow, this, &SyncManagerController::directionMenuNeedsUpdate);

    connect(ui.locationTable, &QWidget::customContextMenuRequested, this, &SyncManagerController::showDirectionMenu);
    connect(ui.locationTable->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SyncManagerController::updateButtons);
    connect(&m_locations, &QAbstractItemModel::modelReset, this, &SyncManagerController::updateButtons);
    connect(ui.locationTable, &QAbstractItemView::doubleClicked, this, &SyncManagerController::pressedEditButton);
    connect(ui.addButton, &QPushButton::clicked, this, &SyncManagerController::pressedAddButton);
    connect(ui.otherSyncButton, &QPushButton::clicked, this, &SyncManagerController::pressedOtherSyncButton);
    connect(ui.deviceSyncButton, &QPushButton::clicked, this, &SyncManagerController::pressedDeviceSyncButton);
    connect(ui.downloadButton, &QPushButton::clicked, this, &SyncManagerController::pressedDownloadButton);
    connect(ui.backButton, &QPushButton::clicked, this, &SyncManagerController::pressedBackButton);
    connect(ui.editButton, &QPushButton::clicked, this, &SyncManagerController::pressedEditButton);
    connect(ui.removeButton, &QPushButton::clicked, this, &SyncManagerController::pressedRemoveButton);
    connect(ui.syncingWalletsToggle, &QToolButton::clicked, this,
            [this](bool open) { toggleSyncingWalletsExpandState(open); });
    connect(ui.viewSyncLogButton, &QPushButton::clicked, this, &SyncManagerController::pressedViewSyncLogButton);
    connect(ui.optionsButton, &QPushButton::clicked, this, &SyncManagerController::pressedOptionsButton);
    connect(ui.closeButton, &QPushButton::clicked, this, &SyncManagerController::pressedCloseButton);
    m_window->closeRequested = [this] { pressedCloseButton(); };
}

void SyncManagerController::initializeSyncManager()
{
    if (!m_syncSetup)
        m_syncSetup = std::make_unique<SyncSetup>();
    m_syncSetup->load();
    showSyncManagerSetupTab(0, false);
    Ui::SyncManager& ui = m_window->ui();
    if (m_walletPath.isEmpty())
        ui.setupTitle->setText(tr("Set up the location(s) that you would like your wallets to sync with."));
    else
        ui.setupTitle->setText(
            tr("Set up the location(s) that you would like the wallet '%1' to sync with.").arg(walletName()));
    ui.locationTable->setColumnHidden(SyncLocationsModel::Direction, m_walletPath.isEmpty());
    ui.locationTable->setFocus();
    reloadLocations();
    m_syncingWallets = getSyncingWalletsArray(*m_syncSetup);
    m_syncingWalletsModel.setPaths(m_syncingWallets);
    toggleSyncingWalletsExpandState(false);
    ui.syncingWalletsToggle->setChecked(false);
}

QString SyncManagerController::walletName() const { return QFileInfo(m_walletPath).completeBaseName(); }

void SyncManagerController::showSyncManagerSetupTab(int tab, bool showBackButton)
{
    if (tab < 0 || tab > 2)
        return;
    Ui::SyncManager& ui = m_window->ui();
    QWidget* const pages[] = {ui.fullSetupPage, ui.limitedSetupPage, ui.cloudSetupPage};
    ui.setupTabs->setCurrentWidget(pages[tab]);
    ui.backButton->setVisible(tab == 1 && showBackButton);
    if (tab == 0)
        refreshSyncingWalletTable();
}

void SyncManagerController::pressedAddButton() { showSyncManagerSetupTab(1, true); }

void SyncManagerController::pressedBackButton() { showSyncManagerSetupTab(0, false); }

void SyncManagerController::reloadLocations()
{
    if (m_closingSetup || !m_syncSetup)
        m_locations.setLinks({});
    else
        m_locations.setLinks(m_syncSetup->targetQuickList().getWalletTargetLinksForWallet(m_walletPath));
}

int SyncManagerController::selectedRow() const
{
    if (!m_window)
        return -1;
    const QModelIndexList rows = m_window->ui().locationTable->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void SyncManagerController::selectRow(int row)
{
    QTableView& table = *m_window->ui().locationTable;
    if (row < 0 || row >= m_locations.rowCount())
        table.clearSelection();
    else
        table.selectRow(row);
}

void SyncManagerController::updateButtons()
{
    if (!m_window)
        return;
    const bool selected = selectedRow() >= 0;
    Ui::SyncManager& ui = m_window->ui();
    ui.editButton->setEnabled(selected);
    ui.removeButton->setEnabled(selected);
    const int row = selectedRow();
    ui.downloadButton->setEnabled(selected && row < m_locations.rowCount() &&
                                  canDownload(*m_locations.links()[static_cast<size_t>(row)].target));
}

std::optional<WalletTargetLink> SyncManagerController::walletTargetLinkOfSelectedSyncLocation()
{
    const int row = selectedRow();
    if (row < 0 || !m_syncSetup)
        return std::nullopt;
    std::vector<WalletTargetLink> links = m_syncSetup->targetQuickList().getWalletTargetLinksForWallet(m_walletPath);
    if (row >= static_cast<int>(links.size()))
        return std::nullopt;
    return links[static_cast<size_t>(row)];
}

int SyncManagerController::indexOfItemWhere(const std::function<bool(const Target&)>& test) const
{
    const std::vector<WalletTargetLink>& links = m_locations.links();
    for (size_t i = 0; i < links.size(); ++i)
        if (links[i].target && test(*links[i].target))
            return static_cast<int>(i);
    return -1;
}

int SyncManagerController::indexOfItemWithLocationName(const QString& name) const
{
    return indexOfItemWhere([&](const Target& target) { return target.userFriendlyName() == name; });
}

int SyncManagerController::indexOfItemWithLocationPath(const QString& path) const
{
    return indexOfItemWhere([&](const Target& target) { return target.location() == path; });
}

void SyncManagerController::toggleSyncingWalletsExpandState(bool open)
{
    Ui::SyncManager& ui = m_window->ui();
    m_syncingWallets = getSyncingWalletsArray(*m_syncSetup);
    m_syncingWalletsModel.setPaths(m_syncingWallets);
    ui.syncingWalletsList->setVisible(open && !m_syncingWallets.isEmpty());
    ui.noSyncingWalletsLabel->setVisible(open && m_syncingWallets.isEmpty());
    ui.syncingWalletsToggle->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
    ui.syncingWalletsLabel->setText(open ? tr("Hide all wallets setup for syncing")
                                         : tr("Show all wallets setup for syncing"));
}

void SyncManagerController::refreshSyncingWalletTable()
{
    if (m_window && m_syncSetup && m_window->ui().syncingWalletsToggle->isChecked())
        toggleSyncingWalletsExpandState(true);
}

void SyncManagerController::pressedViewSyncLogButton()
{
    SyncController controller;
    controller.viewSyncLog();
}

void SyncManagerController::pressedOptionsButton()
{
    SyncOptionsController options;
    options.showSyncOptionsWindow(m_window);
}

void SyncManagerController::pressedCloseButton()
{
    m_closingSetup = true;
    reloadLocations();
    m_window->done(QDialog::Accepted);
}

void SyncManagerController::browseForFolder(QLineEdit& pathField, QWidget* sheet)
{
    FilePanel panel;
    panel.kind = FilePanel::Kind::Open;
    panel.canChooseFiles = false;
    panel.canChooseDirectories = true;
    panel.prompt = tr("Select");
    panel.directory = pathField.text();
    panel.parentWindow = sheet;
    const QString path = panel.run();
    if (path.isEmpty())
        return;
    BookmarkController().saveBookmarkOfSecureUrl(QUrl::fromLocalFile(path));
    pathField.setText(path);
}

void SyncManagerController::showDirectionMenu(const QPoint& position)
{
    QTableView& table = *m_window->ui().locationTable;
    const QModelIndex index = table.indexAt(position);
    if (!index.isValid())
        return;
    selectRow(index.row());
    m_directionMenu->popup(table.viewport()->mapToGlobal(position));
}

void SyncManagerController::directionMenuNeedsUpdate()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    const QString name = link ? link->target->userFriendlyName() : QString();
    const QList<QAction*> items = m_directionMenu->actions();
    for (int direction = 0; direction <= 3; ++direction) {
        if (direction < 3)
            items[direction]->setText(syncDirectionString(direction, name));
        items[direction]->setEnabled(!m_walletPath.isEmpty() && link.has_value());
    }
    items.last()->setEnabled(link && canDownload(*link->target));
}

} // namespace syncui
