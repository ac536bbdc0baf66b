// What the wizard's end asks of the service: the token kept sealed, the link of the selected
// account brought up to date, and the first sync's password (the pages are the first sync flow's).
#include "syncui/wizards/CloudServiceSyncSetupController.h"

#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "syncui/wizards/CloudFirstSyncFlow.h"
#include "syncui/wizards/CloudLinkChanges.h"
#include "syncui/wizards/CloudSetupFirstSync.h"

#include <QCoreApplication>

// Carries out the wizard's last decisions, mostly by handing the shared m_state to helpers that do
// the work. The run itself belongs to the first sync flow; makeFirstSync builds the object for it
// and wires its password question back to promptForPassword here. The link methods work on
// m_state.syncSetup and m_state.selectedTarget without testing either for null, so both have to be
// set before they are called.
void CloudServiceSyncSetupController::saveSetupandBeginSync() { m_firstSyncFlow->saveSetupAndBeginSync(); }

std::unique_ptr<CloudSetupFirstSync> CloudServiceSyncSetupController::makeFirstSync()
{
    // The set-up is passed by reference and the answer captures this controller, so both must
    // outlive the object returned.
    return std::make_unique<CloudSetupFirstSync>(m_locations, *m_state.syncSetup, m_availableTargets, m_openWallets,
                                                 [this](const std::wstring& displayName, bool lastPasswordWrong) {
                                                     return promptForPassword(displayName, lastPasswordWrong);
                                                 });
}

std::optional<ErrorObject> CloudServiceSyncSetupController::tokenSealingRefusal() const
{
    // A target of another type, or none at all, gives a null cast and so no refusal: there is no
    // token to seal.
    const auto drive = std::dynamic_pointer_cast<CloudDriveTarget>(m_state.selectedTarget);
    if (!drive)
        return std::nullopt;
    QString token = drive->refreshToken();
    // The refusal is worked out before the fill, which overwrites the characters that the sealing
    // check reads.
    std::optional<ErrorObject> refusal = sealingRefusal(tokenSealing(), token, drive->keychainAccount());
    token.fill(QChar(0));
    return refusal;
}

bool CloudServiceSyncSetupController::isLinkOfSelectedTarget(const WalletTargetLink& link) const
{
    // The name is not compared: a target renamed since it was linked still matches by kind and
    // location.
    return link.target->kind() == m_state.selectedTarget->kind() &&
           link.target->location() == m_state.selectedTarget->location();
}

bool CloudServiceSyncSetupController::updateLinkOfSelectedTarget(WalletTargetLink* link)
{
    // The link's target is about to be replaced by the selected one, so the name it has now is
    // copied over first; otherwise the link would take on whatever name the selected target came
    // with.
    m_state.selectedTarget->setName(link->target->name());
    return changeTargetForWalletTargetLink(link, m_state.selectedTarget, 0, nullptr);
}

bool CloudServiceSyncSetupController::changeTargetForWalletTargetLink(WalletTargetLink* link,
                                                                      const std::shared_ptr<Target>& selectedTarget,
                                                                      int32_t syncDirection,
                                                                      std::optional<ErrorObject>* error)
{
    return changeCloudLinkTarget(*m_state.syncSetup, link, selectedTarget, syncDirection, this, error);
}

bool CloudServiceSyncSetupController::setLinkDirection(WalletTargetLink* link, int32_t syncDirection, bool* changed,
                                                       std::optional<ErrorObject>* error)
{
    return setCloudLinkDirection(*m_state.syncSetup, link, syncDirection, this, changed, error);
}

bool CloudServiceSyncSetupController::changeTargetLinkWalletPath(const std::shared_ptr<Target>& target,
                                                                 const QString& currentWalletPath,
                                                                 const QString& newWalletPath)
{
    // Only asks; the caller makes the change. The three texts are filled in by one call of arg, so
    // a path that itself contains "%3" is not substituted again. A null target leaves the device
    // name empty.
    const QString question =
        QCoreApplication::translate("CloudServiceSyncSetup", "The device %1 is already setup to synchronize with "
                                                             "%2.\n\nAre you sure you want to change it to "
                                                             "synchronize with %3?")
            .arg(target ? target->userFriendlyName() : QString(), currentWalletPath, newWalletPath);
    // Only the answer 1000 counts as consent; whatever else showAlert returns leaves the link
    // alone.
    return showAlert(question, QString(), QCoreApplication::translate("CloudServiceSyncSetup", "Yes"),
                     QCoreApplication::translate("CloudServiceSyncSetup", "No")) == 1000;
}

std::optional<std::wstring> CloudServiceSyncSetupController::promptForPassword(const std::wstring&,
                                                                               bool lastPasswordWrong)
{
    // Not changed while the run goes on.
    if (lastPasswordWrong || m_state.passwordForSync.isNull())
        return std::nullopt;
    // Reached only on a first request: after a wrong password the stored one would just fail
    // again, so no answer is given.
    return m_state.passwordForSync.toStdWString();
}
