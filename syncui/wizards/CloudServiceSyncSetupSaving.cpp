// The wizard's end: the location name, the target and link saved in the set-up, and the first sync
// with the wizard as the run's delegate.
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "base/qt/KeyringAdvice.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "syncui/wizards/CloudLinkChanges.h"
#include "syncui/wizards/CloudServiceSyncSetupWindow.h"
#include "syncui/wizards/CloudSetupFirstSync.h"
#include "syncui/wizards/cloudpages/CloudLocationNamePage.h"

#include <QCoreApplication>
#include <QFileInfo>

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
    // A token is never stored in clear: without a keyring nothing is stored, and the user can
    // press Sync again once the keyring runs.
    if (const std::optional<ErrorObject> refusal = tokenSealingRefusal()) {
        showAlert(KeyringAdvice::cannotKeepMessage(tr("the sign-in to %1").arg(serviceName())),
                  KeyringAdvice::cannotKeepAdvice(*refusal), tr("OK"));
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

std::optional<ErrorObject> CloudServiceSyncSetupController::tokenSealingRefusal() const
{
    const auto drive = std::dynamic_pointer_cast<CloudDriveTarget>(m_selectedTarget);
    if (!drive)
        return std::nullopt;
    QString token = drive->refreshToken();
    std::optional<ErrorObject> refusal = sealingRefusal(tokenSealing(), token, drive->keychainAccount());
    token.fill(QChar(0));
    return refusal;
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
    showCloudServiceSetupTab(kSyncingPage);
    if (!m_firstSync)
        m_firstSync =
            std::make_unique<CloudSetupFirstSync>(m_locations, *m_syncSetup, m_availableTargets, m_openWallets,
                                                  [this](const std::wstring& displayName, bool lastPasswordWrong) {
                                                      return promptForPassword(displayName, lastPasswordWrong);
                                                  });
    std::optional<ErrorObject> error;
    const QPointer<CloudServiceSyncSetupController> self(this);
    if (!m_firstSync->start(m_walletTargetLinksToSync, &error,
                            [self] {
                                if (self)
                                    self->syncEnded();
                            }) &&
        error)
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
    if (m_firstSync && m_firstSync->hasStarted())
        m_firstSync->cancel();
    else
        cancelSetup();
}

std::optional<std::wstring> CloudServiceSyncSetupController::promptForPassword(const std::wstring&,
                                                                               bool lastPasswordWrong)
{
    // Not changed while the run goes on.
    if (lastPasswordWrong || m_passwordForSync.isNull())
        return std::nullopt;
    return m_passwordForSync.toStdWString();
}
