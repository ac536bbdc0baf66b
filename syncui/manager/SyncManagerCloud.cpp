// The sync manager's cloud services: the cloud service sheet and the set-up wizards it opens, for
// the open wallet, for no wallet, or to download a wallet from a known account.
#include "syncui/manager/SyncManagerController.h"

#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/CloudServiceSheet.h"
#include "syncui/manager/LocationKindWindows.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include <QPushButton>

namespace syncui {

bool SyncManagerController::canDownloadFromCloud(const Target& target)
{
    const LocationKindWindows* windows = windowsOfKind(target.kind());
    return windows && windows->openWizard;
}

void SyncManagerController::pressedCloudSyncButton()
{
    if (!m_cloudServiceSheet) {
        m_cloudServiceSheet = new CloudServiceSheet(m_window);
        for (const LocationKindWindows& service : everyKindsWindows())
            if (service.serviceSheetButton)
                connect(m_cloudServiceSheet->serviceButton(QString::fromLatin1(service.serviceSheetButton)),
                        &QPushButton::clicked, this, [this, kind = service.kind] { pressedCloudServiceButton(kind); });
    }
    m_cloudServiceSheet->open();
}

void SyncManagerController::pressedCloudServiceButton(Sync::SyncLocationKind kind)
{
    m_cloudServiceSheet->accept();
    m_window->locations->selectRow(-1);
    openCloudServiceWizard(kind, m_walletPath, nullptr);
}

void SyncManagerController::openCloudServiceWizard(Sync::SyncLocationKind kind, const QString& walletPath,
                                                   const std::shared_ptr<Target>& target)
{
    const LocationKindWindows* windows = windowsOfKind(kind);
    if (!windows || !windows->openWizard)
        return;
    // One wizard at a time, kept while its sheet is up.
    windows->openWizard(
        {m_openWallets, m_locationKinds, m_window, walletPath, target, *m_syncSetup, m_availableTargets},
        [this](std::unique_ptr<CloudServiceSyncSetupController> wizard) {
            connect(wizard.get(), &CloudServiceSyncSetupController::finished, this,
                    &SyncManagerController::cloudServiceWizardEnded, Qt::QueuedConnection);
            m_cloudServiceController = std::move(wizard);
        });
}

void SyncManagerController::cloudServiceWizardEnded()
{
    // The wizard stored what it set up; the list shows it.
    m_cloudServiceController.reset();
    if (!m_window || !m_syncSetup)
        return;
    showSyncManagerSetupTab(0, false);
    showChangedLocations(QString());
}

} // namespace syncui
