// The wizard's choice of wallet: the open one, or a cloud wallet of the account (its pages are the
// wallet fetch flow's).
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "sync/CloudTarget.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudWalletExtraction.h"
#include "syncui/wizards/CloudWalletFetchFlow.h"
#include "syncui/wizards/cloudpages/CloudChooseWalletPage.h"

#include <QFileInfo>

// Leads from the wallet choice either to the fetch of a cloud wallet or, for the open wallet,
// straight towards saving. An open wallet that already has a cloud link is stopped here with an
// alert, and the wizard stays on its page. Otherwise a target already in the set-up is saved and
// synced at once, while a new one is named first. The remaining methods pass requests between the
// wizard service and the fetch flow, using the target, wallet names and set-up held in m_state.
void CloudServiceSyncSetupController::pressedChooseWalletNextButton()
{
    if (!m_window->chooseWallet->syncsOpenWallet()) {
        initializeAndShowCloudWalletsPanel();
        return;
    }
    if (const std::optional<WalletTargetLink> link =
            getCloudWalletTargetLinkSyncingWithWallet(*m_state.syncSetup, m_state.walletPath)) {
        // Passed twice below, because %2 and %3 both stand for the same target.
        const QString targetName = link->target->name();
        showAlert(tr("Already Syncing With Cloud"),
                  tr("The wallet, %1, is already set up to sync with %2.\r\n\r\nA wallet can only sync with one Cloud "
                     "Sync account.  If you'd like to sync it with a different Cloud Sync account then use the Sync "
                     "Manager to first turn off syncing with %3.")
                      .arg(QFileInfo(m_state.walletPath).fileName(), targetName, targetName),
                  tr("OK"));
        return;
    }
    selectedTargetIsKnownOrNamed();
}

// Naming is skipped only for a target the set-up already lists; a missing target also leads to the
// name page.
void CloudServiceSyncSetupController::selectedTargetIsKnownOrNamed()
{
    if (m_state.selectedTarget && m_state.syncSetup->targetQuickList().doesExistTarget(*m_state.selectedTarget))
        saveSetupandBeginSync();
    else
        showCloudServiceSetupTab(kLocationNamePage);
}

void CloudServiceSyncSetupController::requestCloudWalletList(
    std::function<void(uint32_t, const Error&, const QStringList&)> completion)
{
    m_service.listCloudWallets(m_state.selectedTarget, std::move(completion));
}

void CloudServiceSyncSetupController::initializeAndShowCloudWalletsPanel() { m_walletFetch->showCloudWallets(); }

// A name qualifies when it is in the candidate list and not yet linked under the same kind and
// location. A wallet "Home" linked in one account therefore stays available in another. The target
// is tested before it is dereferenced.
bool CloudServiceSyncSetupController::isWalletAvailableToSync(const QString& name) const
{
    return m_state.candidateCloudWallets.contains(name) && m_state.selectedTarget &&
           !m_state.syncSetup->targetQuickList().isCloudWallet(name, m_state.selectedTarget->kind(),
                                                               m_state.selectedTarget->location());
}

std::shared_ptr<CloudWalletProtocol> CloudServiceSyncSetupController::makeCloudWallet(const QString& name)
{
    return m_service.cloudWallet(name);
}

void CloudServiceSyncSetupController::cloudWalletChosen(const QString& name) { m_walletFetch->chooseCloudWallet(name); }

void CloudServiceSyncSetupController::promptForWalletLocation(const QString& password)
{
    m_walletFetch->askForWalletLocation(password);
}

void CloudServiceSyncSetupController::folderPanelCancelled() { cancelSetup(); }

// Unpacks the wallet the fetch flow holds at the time of the call, so one must have been chosen
// before.
void CloudServiceSyncSetupController::extractCloudWallet(const QString& walletPath, const QString& password,
                                                         CloudWalletProtocol::Answer completion)
{
    extractCloudServiceWallet(m_walletFetch->cloudWallet(), walletPath, password, std::move(completion));
}
