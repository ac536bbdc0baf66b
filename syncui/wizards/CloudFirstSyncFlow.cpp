#include "syncui/wizards/CloudFirstSyncFlow.h"

#include "base/qt/KeyringAdvice.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudSetupFirstSync.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"

#include <QFileInfo>
#include <QPointer>

CloudFirstSyncFlow::CloudFirstSyncFlow(CloudServiceSyncSetupController& wizard) : m_wizard(wizard) {}

CloudFirstSyncFlow::~CloudFirstSyncFlow() = default;

void CloudFirstSyncFlow::connectPages(CloudServiceSyncSetupWindow& window)
{
    connect(window.locationName, &CloudLocationNamePage::syncClicked, this, &CloudFirstSyncFlow::pressedSyncButton);
    connect(window.syncing, &CloudSyncingPage::cancelClicked, this, &CloudFirstSyncFlow::cancel);
}

void CloudFirstSyncFlow::pressedSyncButton()
{
    if (m_wizard.m_window->locationName->acceptName(m_wizard.m_syncSetup->targetQuickList()))
        saveSetupAndBeginSync();
}

void CloudFirstSyncFlow::saveSetupAndBeginSync()
{
    CloudServiceSyncSetupController& wizard = m_wizard;
    m_walletTargetLinksToSync.clear();
    if (!wizard.m_selectedTarget) {
        synchronize();
        return;
    }
    // A token is never stored in clear: without a keyring nothing is stored, and the user can
    // press Sync again once the keyring runs.
    if (const std::optional<ErrorObject> refusal = wizard.tokenSealingRefusal()) {
        wizard.showAlert(KeyringAdvice::cannotKeepMessage(
                             CloudServiceSyncSetupController::tr("the sign-in to %1").arg(wizard.serviceName())),
                         KeyringAdvice::cannotKeepAdvice(*refusal), CloudServiceSyncSetupController::tr("OK"));
        return;
    }
    const QString typed = wizard.m_window->locationName->name();
    wizard.m_selectedTarget->setName(typed.isEmpty() ? wizard.m_targetDisplayName : typed);
    SyncSetup& setup = *wizard.m_syncSetup;
    if (!setup.targetQuickList().doesExistTarget(*wizard.m_selectedTarget)) {
        ErrorObject error;
        const WalletTargetLink link = setup.walletTargetLinks().createTargetLinkFromTarget(
            wizard.m_selectedTarget, wizard.m_walletPath, &wizard, &error);
        if (link.target)
            synchronizeLink(link);
        else
            wizard.cancelSetup();
        return;
    }
    for (WalletTargetLink& link : setup.targetQuickList().getWalletTargetLinksForWallet(wizard.m_walletPath)) {
        if (!wizard.isLinkOfSelectedTarget(link))
            continue;
        if (wizard.updateLinkOfSelectedTarget(&link))
            synchronizeLink(link);
        else
            wizard.cancelSetup();
        return;
    }
    wizard.showAlert(CloudServiceSyncSetupController::tr("Unable to Set Up Sync"),
                     CloudServiceSyncSetupController::tr(
                         "Unable to set up the wallet %1 to sync with the existing sync location named %2.")
                         .arg(QFileInfo(wizard.m_walletPath).fileName(), wizard.m_selectedTarget->userFriendlyName()),
                     CloudServiceSyncSetupController::tr("OK"));
}

void CloudFirstSyncFlow::synchronizeLink(const WalletTargetLink& link)
{
    m_walletTargetLinksToSync.push_back(link);
    m_wizard.m_completedSetupLink = link;
    synchronize();
}

void CloudFirstSyncFlow::synchronize()
{
    CloudServiceSyncSetupController& wizard = m_wizard;
    if (m_walletTargetLinksToSync.empty()) {
        wizard.cancelSetup();
        return;
    }
    wizard.showCloudServiceSetupTab(CloudServiceSyncSetupController::kSyncingPage);
    if (!m_firstSync)
        m_firstSync = std::make_unique<CloudSetupFirstSync>(
            wizard.m_locations, *wizard.m_syncSetup, wizard.m_availableTargets, wizard.m_openWallets,
            [&wizard](const std::wstring& displayName, bool lastPasswordWrong) {
                return wizard.promptForPassword(displayName, lastPasswordWrong);
            });
    std::optional<ErrorObject> error;
    const QPointer<CloudFirstSyncFlow> self(this);
    if (!m_firstSync->start(m_walletTargetLinksToSync, &error,
                            [self] {
                                if (self)
                                    self->syncEnded();
                            }) &&
        error)
        wizard.presentError(*error);
}

void CloudFirstSyncFlow::syncEnded()
{
    if (!m_wizard.m_window)
        return;
    m_wizard.showCloudServiceSetupTab(CloudServiceSyncSetupController::kCompletePage);
}

void CloudFirstSyncFlow::cancel()
{
    if (m_firstSync && m_firstSync->hasStarted())
        m_firstSync->cancel();
    else
        m_wizard.cancelSetup();
}
