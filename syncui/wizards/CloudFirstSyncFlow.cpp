#include "syncui/wizards/CloudFirstSyncFlow.h"

#include "base/qt/KeyringAdvice.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudSetupFirstSync.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"

#include <QFileInfo>
#include <QPointer>

CloudFirstSyncFlow::CloudFirstSyncFlow(CloudWizardSteps& wizard) : m_wizard(wizard) {}

CloudFirstSyncFlow::~CloudFirstSyncFlow() = default;

void CloudFirstSyncFlow::connectPages(CloudServiceSyncSetupWindow& window)
{
    connect(window.locationName, &CloudLocationNamePage::syncClicked, this, &CloudFirstSyncFlow::pressedSyncButton);
    connect(window.syncing, &CloudSyncingPage::cancelClicked, this, &CloudFirstSyncFlow::cancel);
}

void CloudFirstSyncFlow::pressedSyncButton()
{
    if (m_wizard.pages()->locationName->acceptName(m_wizard.state().syncSetup->targetQuickList()))
        saveSetupAndBeginSync();
}

void CloudFirstSyncFlow::saveSetupAndBeginSync()
{
    CloudWizardSteps& wizard = m_wizard;
    m_walletTargetLinksToSync.clear();
    if (!wizard.state().selectedTarget) {
        synchronize();
        return;
    }
    // A token is never stored in clear: without a keyring nothing is stored, and the user can
    // press Sync again once the keyring runs.
    if (const std::optional<ErrorObject> refusal = wizard.service().tokenSealingRefusal()) {
        wizard.showAlert(KeyringAdvice::cannotKeepMessage(
                             CloudWizardSteps::wizardText("the sign-in to %1").arg(wizard.service().serviceName())),
                         KeyringAdvice::cannotKeepAdvice(*refusal), CloudWizardSteps::wizardText("OK"));
        return;
    }
    const QString typed = wizard.pages()->locationName->name();
    wizard.state().selectedTarget->setName(typed.isEmpty() ? wizard.state().targetDisplayName : typed);
    SyncSetup& setup = *wizard.state().syncSetup;
    if (!setup.targetQuickList().doesExistTarget(*wizard.state().selectedTarget)) {
        ErrorObject error;
        const WalletTargetLink link = setup.walletTargetLinks().createTargetLinkFromTarget(
            wizard.state().selectedTarget, wizard.state().walletPath, &wizard.walletPathChanges(), &error);
        if (link.target)
            synchronizeLink(link);
        else
            wizard.cancelSetup();
        return;
    }
    for (WalletTargetLink& link : setup.targetQuickList().getWalletTargetLinksForWallet(wizard.state().walletPath)) {
        if (!wizard.service().isLinkOfSelectedTarget(link))
            continue;
        if (wizard.service().updateLinkOfSelectedTarget(&link))
            synchronizeLink(link);
        else
            wizard.cancelSetup();
        return;
    }
    wizard.showAlert(
        CloudWizardSteps::wizardText("Unable to Set Up Sync"),
        CloudWizardSteps::wizardText("Unable to set up the wallet %1 to sync with the existing sync location named %2.")
            .arg(QFileInfo(wizard.state().walletPath).fileName(), wizard.state().selectedTarget->userFriendlyName()),
        CloudWizardSteps::wizardText("OK"));
}

void CloudFirstSyncFlow::synchronizeLink(const WalletTargetLink& link)
{
    m_walletTargetLinksToSync.push_back(link);
    m_wizard.state().completedSetupLink = link;
    synchronize();
}

void CloudFirstSyncFlow::synchronize()
{
    CloudWizardSteps& wizard = m_wizard;
    if (m_walletTargetLinksToSync.empty()) {
        wizard.cancelSetup();
        return;
    }
    wizard.showCloudServiceSetupTab(CloudWizardSteps::kSyncingPage);
    if (!m_firstSync)
        m_firstSync = wizard.makeFirstSync();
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
    if (!m_wizard.pages())
        return;
    m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kCompletePage);
}

void CloudFirstSyncFlow::cancel()
{
    if (m_firstSync && m_firstSync->hasStarted())
        m_firstSync->cancel();
    else
        m_wizard.cancelSetup();
}
