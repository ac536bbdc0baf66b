// The sync manager's cloud services: the cloud service sheet and the set-up wizards it opens, for
// the open wallet, for no wallet, or to download a wallet from a known account.
#include "syncui/manager/SyncManagerController.h"

#include "sync/CloudTarget.h"
#include "sync/SyncSetup.h"
#include "synclocations/dropbox/app/DropboxTarget.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/manager/CloudServiceSheet.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/DropboxSyncSetupController.h"
#include "syncui/wizards/iCloudSyncSetupController.h"

#include <QPushButton>

namespace syncui {

namespace {

const QString dropboxClass = QStringLiteral("DropboxTarget");
const QString iCloudClass = QStringLiteral("iCloudTarget");

} // namespace

bool SyncManagerController::canDownloadFromCloud(const Target& target)
{
    switch (target.kind()) {
    case Sync::kLocationDropbox:
    case Sync::kLocationICloud:
    case Sync::kLocationGoogleDrive:
    case Sync::kLocationOneDrive: return true;
    default: return false;
    }
}

void SyncManagerController::pressedCloudSyncButton()
{
    if (!m_cloudServiceSheet) {
        m_cloudServiceSheet = new CloudServiceSheet(m_window);
        connect(m_cloudServiceSheet->serviceButton("dropboxServiceButton"), &QPushButton::clicked, this,
                [this] { pressedCloudServiceButton(dropboxClass); });
        connect(m_cloudServiceSheet->serviceButton("iCloudServiceButton"), &QPushButton::clicked, this,
                [this] { pressedCloudServiceButton(iCloudClass); });
        connect(m_cloudServiceSheet->serviceButton("gdriveServiceButton"), &QPushButton::clicked, this,
                [this] { pressedCloudServiceButton(QStringLiteral("GDriveTarget")); });
        connect(m_cloudServiceSheet->serviceButton("oneDriveServiceButton"), &QPushButton::clicked, this,
                [this] { pressedCloudServiceButton(QStringLiteral("OneDriveTarget")); });
    }
    m_cloudServiceSheet->open();
}

void SyncManagerController::pressedCloudServiceButton(const QString& targetClass)
{
    m_cloudServiceSheet->accept();
    m_window->locations->selectRow(-1);
    openCloudServiceWizard(targetClass, m_walletPath, nullptr);
}

void SyncManagerController::openCloudServiceWizard(const QString& targetClass, const QString& walletPath,
                                                   const std::shared_ptr<Target>& target)
{
    // One wizard at a time, kept while its sheet is up.
    const auto keep = [this](auto wizard) {
        auto* shown = wizard.get();
        m_cloudServiceController = std::move(wizard);
        connect(shown, &CloudServiceSyncSetupController::finished, this,
                &SyncManagerController::cloudServiceWizardEnded, Qt::QueuedConnection);
        return shown;
    };
    if (targetClass == dropboxClass)
        keep(std::make_unique<DropboxSyncSetupController>(m_openWallets, m_locationKinds))
            ->showDropboxSetupSheetOnWindow(m_window, walletPath, std::dynamic_pointer_cast<DropboxTarget>(target),
                                            *m_syncSetup, m_availableTargets);
    else if (targetClass == iCloudClass)
        keep(std::make_unique<iCloudSyncSetupController>(m_openWallets, m_locationKinds))
            ->showiCloudSetupSheetOnWindow(m_window, walletPath, std::dynamic_pointer_cast<iCloudTarget>(target),
                                           *m_syncSetup, m_availableTargets);
    else
        keep(std::make_unique<CloudServiceSyncSetupController>(m_openWallets, m_locationKinds))
            ->showCloudSetupSheetOnWindow(m_window, walletPath, std::dynamic_pointer_cast<CloudTarget>(target),
                                          targetClass, *m_syncSetup, m_availableTargets);
}

void SyncManagerController::cloudServiceWizardEnded()
{
    // The wizard stored what it set up; the list shows it.
    m_cloudServiceController.reset();
    if (!m_window || !m_syncSetup)
        return;
    showSyncManagerSetupTab(0, false);
    reloadLocations();
    refreshSyncingWalletTable();
}

} // namespace syncui
