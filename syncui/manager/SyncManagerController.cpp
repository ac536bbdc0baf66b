/*
 * Runs one modal session over the sync set-up: the window is built and wired, the set-up loaded,
 * the user's clicks handled, and on return the set-up is saved and the session's objects are torn
 * down. The clicks arrive as signals from the window, its pages and the direction menu, and lead
 * to page changes, sheets or wizards. The set-up and the object that changes it live just for the
 * session, so the handlers rely on initializeSyncManager having run first.
 */
#include "syncui/manager/SyncManagerController.h"

#include "appkit/AppSeams.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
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

namespace syncui {

SyncManagerController::SyncManagerController(OpenWallets& wallets, const SyncLocationKinds& locations, QObject* parent)
    : QObject(parent), m_openWallets(wallets), m_locationKinds(locations)
{}

// The window is made without a parent, so the controller deletes it. The destructor's body runs
// before the members go, so the pages are destroyed while any set-up they were opened on still
// exists.
SyncManagerController::~SyncManagerController() { delete m_window; }

void SyncManagerController::setAvailableTargets(std::shared_ptr<SyncDeviceFinder> targets)
{
    m_availableTargets = std::move(targets);
}

void SyncManagerController::showSyncManagerWindow(const QString& walletPath)
{
    // Cleared at each opening, so that a yes from an earlier session does not count for this one.
    m_startSyncAfterSyncSetup = false;
    if (!m_window)
        makeWindow();
    m_walletPath = walletPath;
    initializeSyncManager();
    AppSeams::modalRunner().runModal(*m_window);
    // The wizard was started on this set-up, so it goes before the set-up is saved and released.
    m_cloudServiceController.reset();
    m_syncSetup->save();
    // The window is held by a QPointer, which turns null if the window was destroyed during the
    // modal run.
    if (m_window)
        m_window->locations->close();
    // The changes object was built on the set-up and has to be released before it.
    m_changes.reset();
    m_syncSetup.reset();
    delete m_window;
    // Both were made with the window as parent. The QPointer clears itself on the delete above,
    // but these raw pointers would dangle, and pressedEditButton makes a new sheet only when it
    // finds null.
    m_editSheet = nullptr;
    m_directionMenu = nullptr;
    m_walletPath = QString("");
}

void SyncManagerController::makeWindow()
{
    m_window = new SyncManagerWindow;
    SyncLocationsPage& locations = *m_window->locations;
    locations.canDownload = [this](const Target& target) { return canDownload(target); };
    // A service chosen on this page is set up with neither a wallet nor a known target; the
    // Download command passes a target instead.
    connect(m_window->cloudServices, &CloudServicesPage::serviceChosen, this,
            [this](Sync::SyncLocationKind kind) { openCloudServiceWizard(kind, QString(""), nullptr); });
    m_window->addLocation->enableButtons(
        [this](const AddLocationButton& button) { return canAddLocation(button.family); });
    connect(m_window->addLocation, &AddLocationPage::addClicked, this,
            [this](const AddLocationButton* button) { openAddLocationWindow(button->family); });

    m_directionMenu = new SyncDirectionMenu(m_window);
    connect(m_directionMenu, &SyncDirectionMenu::directionChosen, this,
            &SyncManagerController::pressedChangeSyncDirectionContextMenu);
    connect(m_directionMenu, &SyncDirectionMenu::downloadChosen, this, &SyncManagerController::pressedDownloadButton);
    // The menu is brought up to date each time it is about to show, so it need not follow the
    // selection in between.
    connect(m_directionMenu, &QMenu::aboutToShow, this, &SyncManagerController::directionMenuNeedsUpdate);

    connect(&locations, &SyncLocationsPage::directionMenuRequested, m_directionMenu,
            [this](const QPoint& position) { m_directionMenu->popup(position); });
    connect(&locations, &SyncLocationsPage::addClicked, this, &SyncManagerController::pressedAddButton);
    connect(&locations, &SyncLocationsPage::editClicked, this, &SyncManagerController::pressedEditButton);
    connect(&locations, &SyncLocationsPage::removeClicked, this, &SyncManagerController::pressedRemoveButton);
    connect(&locations, &SyncLocationsPage::downloadClicked, this, &SyncManagerController::pressedDownloadButton);
    Ui::SyncManager& ui = m_window->ui();
    connect(ui.backButton, &QPushButton::clicked, this, &SyncManagerController::pressedBackButton);
    connect(ui.viewSyncLogButton, &QPushButton::clicked, this, &SyncManagerController::pressedViewSyncLogButton);
    connect(ui.optionsButton, &QPushButton::clicked, this, &SyncManagerController::pressedOptionsButton);
    connect(ui.closeButton, &QPushButton::clicked, this, &SyncManagerController::pressedCloseButton);
    // Escape and the window's close button arrive at reject, which calls this, so they take the
    // same route as Close. That route ends in done, not reject, and so does not come back here.
    m_window->closeRequested = [this] { pressedCloseButton(); };
}

void SyncManagerController::initializeSyncManager()
{
    if (!m_syncSetup)
        m_syncSetup = std::make_unique<SyncSetup>(m_locationKinds.targetClasses);
    // Loading comes before the changes object and the locations page get the set-up to work on.
    m_syncSetup->load();
    m_changes = std::make_unique<SyncLocationChanges>(*m_syncSetup, m_window);
    showSyncManagerSetupTab(0, false);
    Ui::SyncManager& ui = m_window->ui();
    if (m_walletPath.isEmpty())
        ui.setupTitle->setText(tr("Set up the location(s) that you would like your wallets to sync with."));
    else
        ui.setupTitle->setText(
            tr("Set up the location(s) that you would like the wallet '%1' to sync with.").arg(walletName()));
    m_window->locations->open(*m_syncSetup, m_walletPath);
}

// Drops the folder and the last suffix only: "/home/a/my.wallet.db" gives "my.wallet".
QString SyncManagerController::walletName() const { return QFileInfo(m_walletPath).completeBaseName(); }

void SyncManagerController::showSyncManagerSetupTab(int tab, bool showBackButton)
{
    // The numbers are those of SyncManagerWindow::Page, 0 to 2; others are ignored, which keeps
    // the cast below within the enum.
    if (tab < 0 || tab > 2)
        return;
    m_window->showPage(static_cast<SyncManagerWindow::Page>(tab));
    // Back shows on the Add page alone, and only if asked for: tab 1 with true shows it, tab 2
    // with true does not.
    m_window->ui().backButton->setVisible(tab == 1 && showBackButton);
    if (tab == 0)
        m_window->locations->refreshSyncingWallets();
}

void SyncManagerController::showChangedLocations(const QString& selectedName)
{
    m_window->locations->reload();
    // Null, unlike an empty name, means that no location is to be selected after the reload.
    if (!selectedName.isNull())
        m_window->locations->selectLocationNamed(selectedName);
    m_window->locations->refreshSyncingWallets();
}

void SyncManagerController::pressedAddButton() { showSyncManagerSetupTab(1, true); }

void SyncManagerController::pressedBackButton() { showSyncManagerSetupTab(0, false); }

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
    m_window->locations->close();
    // Ends the dialog that showSyncManagerWindow is running; saving and clearing up happen there,
    // after the modal run returns.
    m_window->done(QDialog::Accepted);
}

void SyncManagerController::directionMenuNeedsUpdate()
{
    const std::optional<WalletTargetLink> link = m_window->locations->selectedLink();
    // A direction needs both a selected location and an open wallet, the same conditions its
    // handler checks again. Download needs only a selected location of a kind that canDownload
    // accepts.
    m_directionMenu->prepare(link ? link->target->userFriendlyName() : QString(),
                             !m_walletPath.isEmpty() && link.has_value(), link && canDownload(*link->target));
}

} // namespace syncui
