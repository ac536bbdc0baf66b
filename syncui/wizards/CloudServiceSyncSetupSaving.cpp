// The wizard's end: the location name, the target and link saved in the set-up, and the first sync
// with the wizard as the run's delegate.
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/run/SyncRunner.h"
#include "syncui/wizards/CloudLinkChanges.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

// The set-up is the caller's: the driver gets it without owning it.
std::shared_ptr<SyncSetup> unowned(SyncSetup* setup)
{
    return std::shared_ptr<SyncSetup>(setup, [](SyncSetup*) {});
}

} // namespace

void CloudServiceSyncSetupController::pressedSyncButton()
{
    if (m_window->locationName->acceptName(m_syncSetup->targetQuickList()))
        saveSetupandBeginSync();
}

void CloudServiceSyncSetupController::saveSetupandBeginSync()
{
    m_walletTargetLinksToSync.clear();
    if (!m_selectedTarget) {
        synchronize();
        return;
    }
    const QString typed = m_window->locationName->name();
    m_selectedTarget->setName(typed.isEmpty() ? m_targetDisplayName : typed);
    if (!m_syncSetup->targetQuickList().doesExistTarget(*m_selectedTarget)) {
        ErrorObject error;
        const WalletTargetLink link =
            m_syncSetup->walletTargetLinks().createTargetLinkFromTarget(m_selectedTarget, m_walletPath, this, &error);
        if (link.target)
            synchronizeLink(link);
        else
            cancelSetup();
        return;
    }
    for (WalletTargetLink& link : m_syncSetup->targetQuickList().getWalletTargetLinksForWallet(m_walletPath)) {
        if (!isLinkOfSelectedTarget(link))
            continue;
        if (updateLinkOfSelectedTarget(&link))
            synchronizeLink(link);
        else
            cancelSetup();
        return;
    }
    showAlert(tr("Unable to Set Up Sync"),
              tr("Unable to set up the wallet %1 to sync with the existing sync location named %2.")
                  .arg(QFileInfo(m_walletPath).fileName(), m_selectedTarget->userFriendlyName()),
              tr("OK"));
}

bool CloudServiceSyncSetupController::isLinkOfSelectedTarget(const WalletTargetLink& link) const
{
    return link.target->kind() == m_selectedTarget->kind() && link.target->location() == m_selectedTarget->location();
}

bool CloudServiceSyncSetupController::updateLinkOfSelectedTarget(WalletTargetLink* link)
{
    m_selectedTarget->setName(link->target->name());
    return changeTargetForWalletTargetLink(link, m_selectedTarget, 0, nullptr);
}

bool CloudServiceSyncSetupController::changeTargetForWalletTargetLink(WalletTargetLink* link,
                                                                      const std::shared_ptr<Target>& selectedTarget,
                                                                      int32_t syncDirection,
                                                                      std::optional<ErrorObject>* error)
{
    return changeCloudLinkTarget(*m_syncSetup, link, selectedTarget, syncDirection, this, error);
}

bool CloudServiceSyncSetupController::setLinkDirection(WalletTargetLink* link, int32_t syncDirection, bool* changed,
                                                       std::optional<ErrorObject>* error)
{
    return setCloudLinkDirection(*m_syncSetup, link, syncDirection, this, changed, error);
}

bool CloudServiceSyncSetupController::changeTargetLinkWalletPath(const std::shared_ptr<Target>& target,
                                                                 const QString& currentWalletPath,
                                                                 const QString& newWalletPath)
{
    const QString question =
        QCoreApplication::translate("CloudServiceSyncSetup", "The device %1 is already setup to synchronize with "
                                                             "%2.\n\nAre you sure you want to change it to "
                                                             "synchronize with %3?")
            .arg(target ? target->userFriendlyName() : QString(), currentWalletPath, newWalletPath);
    return showAlert(question, QString(), QCoreApplication::translate("CloudServiceSyncSetup", "Yes"),
                     QCoreApplication::translate("CloudServiceSyncSetup", "No")) == 1000;
}

void CloudServiceSyncSetupController::synchronizeLink(const WalletTargetLink& link)
{
    m_walletTargetLinksToSync.push_back(link);
    m_completedSetupLink = link;
    synchronize();
}

void CloudServiceSyncSetupController::synchronize()
{
    if (m_walletTargetLinksToSync.empty()) {
        cancelSetup();
        return;
    }
    m_cancelSync = false;
    m_syncHasStarted = true;
    showCloudServiceSetupTab(kSyncingPage);
    if (!m_syncRunner)
        m_syncRunner = std::make_unique<SyncRunner>(unowned(m_syncSetup), m_availableTargets);
    std::optional<ErrorObject> error;
    const QPointer<CloudServiceSyncSetupController> self(this);
    const bool started = m_syncRunner->runSyncWithWalletTargetLinks(m_walletTargetLinksToSync, this, true, true, &error,
                                                                    [self](SyncResult) {
                                                                        if (self)
                                                                            self->syncEnded();
                                                                    });
    if (started)
        return;
    m_syncHasStarted = false;
    if (error)
        presentError(*error);
}

void CloudServiceSyncSetupController::syncEnded()
{
    if (!m_window)
        return;
    showCloudServiceSetupTab(kCompletePage);
}

void CloudServiceSyncSetupController::pressedSyncingCancelButton()
{
    if (m_syncHasStarted)
        m_cancelSync = true;
    else
        cancelSetup();
}

bool CloudServiceSyncSetupController::reportProgress(int) { return m_cancelSync; }

bool CloudServiceSyncSetupController::walletDoesntExistShouldWeCreateIt(const std::wstring&, const std::wstring&)
{
    return true;
}

std::optional<std::wstring> CloudServiceSyncSetupController::iPhoneNotReady(const std::wstring&, unsigned)
{
    return std::wstring();
}

std::optional<std::wstring> CloudServiceSyncSetupController::promptForPassword(const std::wstring&,
                                                                               bool lastPasswordWrong)
{
    // Not changed while the run goes on.
    if (lastPasswordWrong || m_passwordForSync.isNull())
        return std::nullopt;
    return m_passwordForSync.toStdWString();
}
