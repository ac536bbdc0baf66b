// The sync manager's cloud services: the set-up wizards, for the open wallet, for no wallet, or to
// download a wallet from a known account.
#include "syncui/manager/SyncManagerController.h"

#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/CloudServiceWizards.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"

namespace syncui {

bool SyncManagerController::canDownloadFromCloud(const Target& target)
{
    return cloudWizardOfKind(target.kind()) != nullptr;
}

void SyncManagerController::openCloudServiceWizard(Sync::SyncLocationKind kind, const QString& walletPath,
                                                   const std::shared_ptr<Target>& target)
{
    const OpenCloudWizard openWizard = cloudWizardOfKind(kind);
    if (!openWizard)
        return;
    // One wizard at a time, kept while its sheet is up.
    openWizard({m_openWallets, m_locationKinds, m_window, walletPath, target, *m_syncSetup, m_availableTargets},
               [this](std::unique_ptr<CloudServiceSyncSetupController> wizard) {
                   // The end comes later: by then another wizard may have taken this one's place.
                   connect(
                       wizard.get(), &CloudServiceSyncSetupController::finished, this,
                       [this, ended = wizard.get()] {
                           if (m_cloudServiceController.get() == ended)
                               cloudServiceWizardEnded();
                       },
                       Qt::QueuedConnection);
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
