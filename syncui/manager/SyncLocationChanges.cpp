/*
 * Carries out changes to locations and wallet links, asking the user first where a change has
 * wider effects. The checks return false to stop the caller, after an alert or a refusal has been
 * shown. They change nothing, except that the one-account rule may turn off another link, so they
 * belong before the call that stores the change. Storing goes through the set-up's link and target
 * lists, and the object passes itself along to answer their questions about wallet paths.
 * Direction 3 means no sync throughout.
 */
#include "syncui/manager/SyncLocationChanges.h"

#include "appkit/Alert.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "sync/setup/SyncSetupError.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/manager/LocationKindWindows.h"
#include "syncui/manager/SheetAlert.h"
#include "syncui/manager/SyncSetupDelegate.h"

#include <QFileInfo>

namespace syncui {

SyncLocationChanges::SyncLocationChanges(SyncSetup& setup, QWidget* window) : m_setup(setup), m_window(window) {}

// Only the first button counts as consent; any other answer refuses the new path.
bool SyncLocationChanges::changeTargetLinkWalletPath(const std::shared_ptr<Target>& target,
                                                     const QString& currentWalletPath, const QString& newWalletPath)
{
    return showAlert(m_window, pathChangeQuestion(target.get(), currentWalletPath, newWalletPath), QString(), tr("Yes"),
                     tr("No")) == Alert::firstButtonReturn;
}

bool SyncLocationChanges::validateLocationPath(const QString& path, QWidget* sheet)
{
    // A null path fails as well, since isEmpty() is true for it.
    if (!path.isEmpty())
        return true;
    showAlert(sheet, tr("Please enter a location path."), tr("The path of a sync location cannot be empty."), tr("OK"));
    return false;
}

// The location being edited is given as skipTarget, so that keeping its own name does not count as
// a clash.
bool SyncLocationChanges::validateLocationName(const QString& name, const Target* skipTarget, QWidget* sheet)
{
    if (!m_setup.targetQuickList().doesTargetAlreadyExistWithUserFriendlyName(name, skipTarget))
        return true;
    showAlert(sheet, tr("The location name '%1' is already being used.  Please enter a different name.").arg(name),
              tr("The location name is used to identify this sync location on the Sync Setup window."), tr("OK"));
    return false;
}

bool SyncLocationChanges::checkAuthorizationBeforeTurningOn(const WalletTargetLink& link, int32_t newDirection,
                                                            QWidget* sheet)
{
    // Going from 3 to 0 turns the link on. Going from 0 to 1 only changes the direction of a link
    // already on, so it passes.
    const bool turningOn = newDirection != 3 && link.direction == 3;
    const LocationKindWindows* windows = windowsOfKind(link.target->kind());
    const char* advice = windows ? windows->revokedAuthorizationAdvice : nullptr;
    // The advice is tested first, so a kind without it is let through whatever the state of its
    // authorization.
    if (!turningOn || !advice || !link.target->authorizationRevoked())
        return true;
    showAlert(sheet, tr("Authorization Revoked"), tr(advice), tr("OK"));
    return false;
}

// Call this before storing the new direction: it recognizes turning on by the link's old direction
// still being 3.
bool SyncLocationChanges::applyOneCloudAccountRule(const WalletTargetLink& link, int32_t newDirection)
{
    if (newDirection == 3 || link.direction != 3 || !link.target->isCloud())
        return true;
    const CloudConfirmation confirmation = confirmSyncWithWalletTargetLink(link);
    if (!confirmation.confirmed)
        return false;
    if (confirmation.linkToTurnOff) {
        // The other link is changed through a local copy. Null strings leave its name and path
        // alone, and 3 turns it off.
        WalletTargetLink off = *confirmation.linkToTurnOff;
        changeTargetForWalletTargetLink(&off, QString(), QString(), 3);
    }
    return true;
}

SyncLocationChanges::CloudConfirmation
SyncLocationChanges::confirmSyncWithWalletTargetLink(const WalletTargetLink& link)
{
    const std::optional<WalletTargetLink> active = getCloudWalletTargetLinkSyncingWithWallet(m_setup, link.walletPath);
    // The default result is confirmed with no link to turn off. It applies when no cloud link is
    // active for the wallet, or when the active one is this same location, told by its location
    // string.
    if (!active || active->target->location() == link.target->location())
        return {};
    const QString activeName = active->target->userFriendlyName();
    const int answer = showAlert(
        m_window, tr("Already Syncing With Cloud Account"),
        tr("The wallet '%1' can only be set up to sync with one Cloud Sync account. It is already syncing with "
           "%2.\r\n\r\nWould you like to turn off syncing with %3 and turn on syncing with %4?")
            .arg(QFileInfo(link.walletPath).fileName(), activeName, activeName, link.target->userFriendlyName()),
        tr("Yes"), tr("No"));
    if (answer != Alert::firstButtonReturn)
        return {false, std::nullopt};
    return {true, active};
}

// The direction is stored first, then name and path together. A failed direction change is
// presented but does not stop the other two from being stored.
void SyncLocationChanges::changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                                          const QString& locationPath, int32_t syncDirection)
{
    if (!link || !link->target)
        return;
    if (syncDirection != -1 && syncDirection != link->direction) {
        const int code = m_setup.walletTargetLinks().setDirection(syncDirection, link, this);
        // A refused path change was the user's own answer.
        if (code != SyncSetupError::kSuccess && code != SyncSetupError::kNameWithOtherPathExists)
            presentSetupError(code);
    }
    Target& target = *link->target;
    bool changed = false;
    // Null means unchanged, while an empty string that is not null counts as a new name.
    if (!locationName.isNull() && locationName != target.name()) {
        target.setName(locationName);
        changed = true;
    }
    // Only a plain folder takes a new path; for other kinds a given path is ignored.
    if (target.isPlainFolder() && !locationPath.isNull() && locationPath != target.location()) {
        target.setLocation(locationPath);
        changed = true;
    }
    // One update covers both name and path, and none is made when both were the same as before.
    if (changed) {
        if (const int code = m_setup.targetQuickList().updateTarget(target))
            presentSetupError(code);
    }
}

// An unknown target is added, with or without a link, depending on whether a wallet is given. For
// a known target the wallet's links are searched instead, and the target passed in is not stored.
bool SyncLocationChanges::saveTarget(const std::shared_ptr<Target>& target, const QString& walletPath,
                                     const std::function<bool(const Target&)>& sameLocation,
                                     std::optional<WalletTargetLink>* knownLink)
{
    TargetQuickList& targets = m_setup.targetQuickList();
    if (!targets.doesExistTarget(*target)) {
        // The name is settled before the target is added, because both ways of adding below store
        // the target with it.
        const QString unique = targets.getUniqueTargetNameBasedOnName(target->userFriendlyName());
        if (!unique.isNull() && unique != target->userFriendlyName())
            target->setName(unique);
        if (walletPath.isEmpty()) {
            if (const int code = targets.addTarget(target)) {
                presentSetupError(code);
                return false;
            }
            return true;
        }
        // Success is judged by the returned link having a target. The error is read only on
        // failure, and its domain decides whether the code is shown as a set-up error or the error
        // as it came.
        ErrorObject error;
        if (!m_setup.walletTargetLinks().createTargetLinkFromTarget(target, walletPath, this, &error).target) {
            if (error.domain() == SyncSetupError::errorDomain)
                presentSetupError(static_cast<int>(error.code()));
            else
                Alert::presentError(error, m_window);
            return false;
        }
        return true;
    }
    for (WalletTargetLink& link : targets.getWalletTargetLinksForWallet(walletPath)) {
        if (!sameLocation(*link.target))
            continue;
        // Without a wallet there is no direction to set, so the link is only handed out.
        if (!walletPath.isEmpty())
            changeTargetForWalletTargetLink(&link, QString(), QString(), 0);
        if (knownLink)
            *knownLink = link;
        break;
    }
    // Also reached when no link passed the test; knownLink then keeps the value the caller gave
    // it.
    return true;
}

bool SyncLocationChanges::removeLocation(Target& target, const QString& walletPath)
{
    QString informative;
    // Other wallets are checked first because losing their links is the widest effect, so that
    // warning wins even when a wallet is open.
    if (m_setup.walletTargetLinks().doAnyWalletsSyncWithTarget(target, walletPath))
        informative = tr("Other wallets are currently set to synchronize with this location. Deleting it will "
                         "delete all wallet partnerships with that location.");
    else if (!walletPath.isEmpty())
        informative = tr("The wallet '%1' will no longer synchronize with this location.")
                          .arg(QFileInfo(walletPath).completeBaseName());
    else
        informative = tr("You will no longer be able to set up wallets to synchronize with this location.");
    if (showAlert(m_window,
                  tr("Are you sure you want to remove the sync location '%1'?").arg(target.userFriendlyName()),
                  informative, tr("Yes"), tr("No")) != Alert::firstButtonReturn)
        return false;
    // Nothing is touched until the user has agreed. The stored account is unlinked while the
    // target is still in the list.
    target.unlinkStoredAccount();
    m_setup.targetQuickList().removeTarget(target);
    return true;
}

void SyncLocationChanges::presentSetupError(int code) { Alert::presentError(SyncSetupError(code), m_window); }

} // namespace syncui
