/*
 * Turns the name typed on the location page into a saved link and runs that link's first sync.
 * Pressing Sync empties the queue, makes or updates the link for the wallet, queues it and starts
 * the run; the run's completion then leads to the complete page. An empty queue on reaching
 * synchronize ends the wizard. The account object belongs to the account flow and is shared with
 * it, so the name set here is seen there too.
 */
#include "syncui/wizards/CloudFirstSyncFlow.h"

#include "base/qt/KeyringAdvice.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/wizards/CloudAccountFlow.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudSetupFirstSync.h"
#include "syncui/wizards/CloudWizardService.h"
#include "syncui/wizards/CloudWizardSteps.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"
#include "syncui/wizards/cloudpages/CloudSyncingPage.h"

#include <QFileInfo>
#include <QPointer>

CloudFirstSyncFlow::CloudFirstSyncFlow(CloudWizardSteps& wizard, CloudWizardService& service,
                                       const CloudAccountFlow& account, WalletPathChangeDelegate& pathChanges,
                                       MakeRun makeRun)
    : m_wizard(wizard), m_service(service), m_account(account), m_pathChanges(pathChanges),
      m_makeRun(std::move(makeRun))
{}

CloudFirstSyncFlow::~CloudFirstSyncFlow() = default;

void CloudFirstSyncFlow::connectPages(CloudServiceSyncSetupWindow& window, std::function<QString()> walletPath)
{
    // The wallet path is asked for at each click, not when the pages are connected, so a wallet
    // chosen in between is the one linked.
    connect(window.locationName, &CloudLocationNamePage::syncClicked, this, [this, walletPath = std::move(walletPath)] {
        if (m_wizard.pages()->locationName->acceptName(m_wizard.syncSetup().targetQuickList()))
            saveSetupAndBeginSync(walletPath());
    });
    connect(window.syncing, &CloudSyncingPage::cancelClicked, this, &CloudFirstSyncFlow::cancel);
}

void CloudFirstSyncFlow::saveSetupAndBeginSync(const QString& walletPath)
{
    // Each press of Sync starts from an empty queue, so a link left from an earlier try is not run
    // again, and the early returns below leave nothing queued.
    m_walletTargetLinksToSync.clear();
    const std::shared_ptr<Target>& account = m_account.account();
    // With the queue just emptied, synchronize ends the wizard here instead of starting a run.
    if (!account) {
        synchronize();
        return;
    }
    // A token is never stored in clear: without a keyring nothing is stored, and the user can
    // press Sync again once the keyring runs.
    if (const std::optional<ErrorObject> refusal = m_service.tokenSealingRefusal(*account)) {
        m_wizard.showAlert(KeyringAdvice::cannotKeepMessage(
                               CloudWizardSteps::wizardText("the sign-in to %1").arg(m_service.serviceName())),
                           KeyringAdvice::cannotKeepAdvice(*refusal), CloudWizardSteps::wizardText("OK"));
        return;
    }
    const QString typed = m_wizard.pages()->locationName->name();
    // An empty name falls back to the one the account flow proposed. The name is set before the
    // set-up is asked whether it knows the target.
    account->setName(typed.isEmpty() ? m_account.displayName() : typed);
    SyncSetup& setup = m_wizard.syncSetup();
    if (!setup.targetQuickList().doesExistTarget(*account)) {
        ErrorObject error;
        const WalletTargetLink link =
            setup.walletTargetLinks().createTargetLinkFromTarget(account, walletPath, &m_pathChanges, &error);
        if (link.target)
            synchronizeLink(link);
        else
            m_wizard.cancelSetup();
        return;
    }
    // The set-up already has this target, so the wallet must have a link to it that can be
    // updated. The first link of this account decides: it is synced or the wizard ends. If no link
    // of the wallet belongs to the account, the alert below is shown and nothing is queued.
    for (WalletTargetLink& link : setup.targetQuickList().getWalletTargetLinksForWallet(walletPath)) {
        if (!m_service.isLinkOfAccount(link, *account))
            continue;
        // The link is passed by pointer, so what is synced is the link as the update leaves it.
        if (m_service.updateLinkOfAccount(setup, &link, account, m_pathChanges))
            synchronizeLink(link);
        else
            m_wizard.cancelSetup();
        return;
    }
    m_wizard.showAlert(
        CloudWizardSteps::wizardText("Unable to Set Up Sync"),
        CloudWizardSteps::wizardText("Unable to set up the wallet %1 to sync with the existing sync location named %2.")
            .arg(QFileInfo(walletPath).fileName(), account->userFriendlyName()),
        CloudWizardSteps::wizardText("OK"));
}

void CloudFirstSyncFlow::synchronizeLink(const WalletTargetLink& link)
{
    m_walletTargetLinksToSync.push_back(link);
    // Recorded before the run starts, so the link stays known even if its first sync fails;
    // firstSyncFailed tells the two cases apart.
    m_completedSetupLink = link;
    synchronize();
}

void CloudFirstSyncFlow::synchronize()
{
    if (m_walletTargetLinksToSync.empty()) {
        m_wizard.cancelSetup();
        return;
    }
    m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kSyncingPage);
    // The run is made once and kept, so a later try starts the same object again.
    if (!m_firstSync)
        m_firstSync = m_makeRun();
    std::optional<ErrorObject> error;
    // The completion holds a guarded pointer, so a result that arrives after this object is gone
    // is dropped.
    const QPointer<CloudFirstSyncFlow> self(this);
    // Reset before the start, so that a failure of an earlier try does not linger and a result
    // reported by this run is not overwritten.
    m_firstSyncFailed = false;
    if (!m_firstSync->start(m_walletTargetLinksToSync, &error,
                            [self](SyncResult result) {
                                if (self)
                                    self->syncEnded(result);
                            }) &&
        error)
        m_wizard.presentError(*error);
}

void CloudFirstSyncFlow::syncEnded(SyncResult result)
{
    if (!m_wizard.pages())
        return;
    // Only Failed sets the flag. The complete page follows for every result.
    m_firstSyncFailed = result == SyncResult::Failed;
    m_wizard.showCloudServiceSetupTab(CloudWizardSteps::kCompletePage);
}

void CloudFirstSyncFlow::cancel()
{
    // A started run is only asked to stop; the page changes when its completion reaches syncEnded.
    if (m_firstSync && m_firstSync->hasStarted())
        m_firstSync->cancel();
    else
        m_wizard.cancelSetup();
}
