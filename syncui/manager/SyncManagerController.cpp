#include "syncui/manager/SyncManagerController.h"

#include "appkit/AppSeams.h"
#include "appkit/BookmarkController.h"
#include "appkit/FilePanel.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/SyncDirectionMenu.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/AddLocationPage.h"
#include "syncui/manager/pages/CloudServicesPage.h"
#include "syncui/manager/pages/SyncLocationsPage.h"
#include "syncui/run/SyncController.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/SyncOptionsController.h"
#include "ui_SyncManager.h"

#include <QFileInfo>
#include <QLineEdit>

namespace syncui {

SyncManagerController::SyncManagerController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent)
    : QObject(parent), m_openWallets(wallets), m_locationKinds(locations)
{}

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
    m_changes.reset();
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
    SyncLocationsPage& locations = *m_window->locations;
    locations.setModels(&m_locations, &m_syncingWalletsModel);
    m_window->addLocation->setDeviceSyncEnabled(phoneTargets() != nullptr);
    connect(m_window->cloudServices, &CloudServicesPage::serviceChosen, this,
            [this](const QString& targetClass) { openCloudServiceWizard(targetClass, QString(""), nullptr); });
    connect(m_window->addLocation, &AddLocationPage::cloudClicked, this,
            &SyncManagerController::pressedCloudSyncButton);
    connect(m_window->addLocation, &AddLocationPage::deviceClicked, this,
            &SyncManagerController::pressedDeviceSyncButton);
    connect(m_window->addLocation, &AddLocationPage::folderClicked, this,
            &SyncManagerController::pressedOtherSyncButton);

    m_directionMenu = new SyncDirectionMenu(m_window);
    connect(m_directionMenu, &SyncDirectionMenu::directionChosen, this,
            &SyncManagerController::pressedChangeSyncDirectionContextMenu);
    connect(m_directionMenu, &SyncDirectionMenu::downloadChosen, this, &SyncManagerController::pressedDownloadButton);
    connect(m_directionMenu, &QMenu::aboutToShow, this, &SyncManagerController::directionMenuNeedsUpdate);

    connect(&locations, &SyncLocationsPage::directionMenuRequested, m_directionMenu,
            [this](const QPoint& position) { m_directionMenu->popup(position); });
    connect(&locations, &SyncLocationsPage::selectionChanged, this, &SyncManagerController::updateButtons);
    connect(&locations, &SyncLocationsPage::addClicked, this, &SyncManagerController::pressedAddButton);
    connect(&locations, &SyncLocationsPage::editClicked, this, &SyncManagerController::pressedEditButton);
    connect(&locations, &SyncLocationsPage::removeClicked, this, &SyncManagerController::pressedRemoveButton);
    connect(&locations, &SyncLocationsPage::downloadClicked, this, &SyncManagerController::pressedDownloadButton);
    connect(&locations, &SyncLocationsPage::syncingWalletsToggled, this,
            &SyncManagerController::toggleSyncingWalletsExpandState);
    Ui::SyncManager& ui = m_window->ui();
    connect(ui.backButton, &QPushButton::clicked, this, &SyncManagerController::pressedBackButton);
    connect(ui.viewSyncLogButton, &QPushButton::clicked, this, &SyncManagerController::pressedViewSyncLogButton);
    connect(ui.optionsButton, &QPushButton::clicked, this, &SyncManagerController::pressedOptionsButton);
    connect(ui.closeButton, &QPushButton::clicked, this, &SyncManagerController::pressedCloseButton);
    m_window->closeRequested = [this] { pressedCloseButton(); };
}

void SyncManagerController::initializeSyncManager()
{
    if (!m_syncSetup)
        m_syncSetup = std::make_unique<SyncSetup>(m_locationKinds.targetClasses);
    m_syncSetup->load();
    m_changes = std::make_unique<SyncLocationChanges>(*m_syncSetup, m_window);
    showSyncManagerSetupTab(0, false);
    Ui::SyncManager& ui = m_window->ui();
    if (m_walletPath.isEmpty())
        ui.setupTitle->setText(tr("Set up the location(s) that you would like your wallets to sync with."));
    else
        ui.setupTitle->setText(
            tr("Set up the location(s) that you would like the wallet '%1' to sync with.").arg(walletName()));
    m_window->locations->showDirections(!m_walletPath.isEmpty());
    m_window->locations->focusLocations();
    reloadLocations();
    m_syncingWallets = getSyncingWalletsArray(*m_syncSetup);
    m_syncingWalletsModel.setPaths(m_syncingWallets);
    toggleSyncingWalletsExpandState(false);
    m_window->locations->setSyncingWalletsOpen(false);
}

QString SyncManagerController::walletName() const { return QFileInfo(m_walletPath).completeBaseName(); }

void SyncManagerController::showSyncManagerSetupTab(int tab, bool showBackButton)
{
    if (tab < 0 || tab > 2)
        return;
    m_window->showPage(static_cast<SyncManagerWindow::Page>(tab));
    m_window->ui().backButton->setVisible(tab == 1 && showBackButton);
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

void SyncManagerController::updateButtons()
{
    if (!m_window)
        return;
    const int row = m_window->locations->selectedRow();
    m_window->locations->enableCommands(row >= 0,
                                        row >= 0 && row < m_locations.rowCount() &&
                                            canDownload(*m_locations.links()[static_cast<size_t>(row)].target));
}

std::optional<WalletTargetLink> SyncManagerController::walletTargetLinkOfSelectedSyncLocation()
{
    const int row = m_window ? m_window->locations->selectedRow() : -1;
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
    m_syncingWallets = getSyncingWalletsArray(*m_syncSetup);
    m_syncingWalletsModel.setPaths(m_syncingWallets);
    m_window->locations->showSyncingWallets(open, !m_syncingWallets.isEmpty());
}

void SyncManagerController::refreshSyncingWalletTable()
{
    if (m_window && m_syncSetup && m_window->locations->syncingWalletsOpen())
        toggleSyncingWalletsExpandState(true);
}

void SyncManagerController::pressedViewSyncLogButton()
{
    SyncController controller(m_openWallets, m_locationKinds);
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

void SyncManagerController::directionMenuNeedsUpdate()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    m_directionMenu->prepare(link ? link->target->userFriendlyName() : QString(),
                             !m_walletPath.isEmpty() && link.has_value(), link && canDownload(*link->target));
}

} // namespace syncui
