// The sync manager's changes to one location: the edit sheet, the direction menu, removing, and
// the rules that guard turning a location on.
#include "syncui/manager/SyncManagerController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "sync/SyncSetup.h"
#include "sync/SyncSetupError.h"
#include "sync/Target.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/manager/EditSyncLocationSheet.h"
#include "syncui/manager/SheetAlert.h"
#include "syncui/manager/SyncDirectionTexts.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/SyncSetupDelegate.h"

#include <QFileInfo>
#include <QLineEdit>

namespace syncui {

void SyncManagerController::pressedEditButton()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link)
        return;
    if (!m_editSheet) {
        m_editSheet = new EditSyncLocationSheet(m_window);
        m_editSheet->setObjectName("editSyncLocationSheet");
        m_editSheet->locationTabCanClose = [this] { return validateEditSheetFields(); };
        m_editSheet->okClicked = [this] { pressedEditSyncLocationOkButton(); };
        m_editSheet->chooseClicked = [this] { browseForFolder(m_editSheet->pathField(), m_editSheet); };
    }
    const Target& target = *link->target;
    // The user names every location and chooses a folder's path; the others' places come from
    // their service or device.
    const bool isFolder = target.kind() == Sync::kLocationFolder;
    const QString name = target.userFriendlyName();
    m_editSheet->prepare(syncLocationIcon(target, 32),
                         {syncDirectionString(0, name), syncDirectionString(1, name), syncDirectionString(2, name)},
                         link->direction, !m_walletPath.isEmpty(), isFolder, target.name(),
                         isFolder ? target.location() : QString());
    const bool accepted = AppSeams::modalRunner().runModal(*m_editSheet);
    m_editSheet->restoreDirectionTab();
    if (!accepted)
        return;

    WalletTargetLink edited = *link;
    const int32_t direction = m_editSheet->direction();
    if (!applyOneCloudAccountRule(edited, direction))
        return;
    changeTargetForWalletTargetLink(&edited, m_editSheet->name(), isFolder ? m_editSheet->path() : QString(),
                                    direction);
    reloadLocations();
    selectRow(indexOfItemWithLocationName(edited.target->userFriendlyName()));
    refreshSyncingWalletTable();
}

void SyncManagerController::pressedEditSyncLocationOkButton()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link || !validateEditSheetFields())
        return;
    if (!checkAuthorizationBeforeTurningOn(*link, m_editSheet->direction()))
        return;
    m_editSheet->accept();
}

bool SyncManagerController::validateEditSheetFields()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link)
        return true;
    if (m_editSheet->isPathVisible() && !validateLocationPath(m_editSheet->path(), m_editSheet)) {
        m_editSheet->showLocationTab();
        m_editSheet->pathField().setFocus();
        return false;
    }
    const QString name = m_editSheet->name();
    if (!name.isEmpty() && !validateLocationName(name, link->target.get(), m_editSheet)) {
        m_editSheet->showLocationTab();
        m_editSheet->nameField().setFocus();
        return false;
    }
    return true;
}

bool SyncManagerController::validateLocationPath(const QString& path, QWidget* sheet)
{
    if (!path.isEmpty())
        return true;
    showAlert(sheet, tr("Please enter a location path."), tr("The path of a sync location cannot be empty."), tr("OK"));
    return false;
}

bool SyncManagerController::validateLocationName(const QString& name, const Target* skipTarget, QWidget* sheet)
{
    if (!m_syncSetup->targetQuickList().doesTargetAlreadyExistWithUserFriendlyName(name, skipTarget))
        return true;
    showAlert(sheet, tr("The location name '%1' is already being used.  Please enter a different name.").arg(name),
              tr("The location name is used to identify this sync location on the Sync Setup window."), tr("OK"));
    return false;
}

bool SyncManagerController::checkAuthorizationBeforeTurningOn(const WalletTargetLink& link, int32_t newDirection)
{
    const bool turningOn = newDirection != 3 && link.direction == 3;
    if (!turningOn || link.target->kind() != Sync::kLocationDropbox || !link.target->authorizationRevoked())
        return true;
    showAlert(m_editSheet && m_editSheet->isVisible() ? static_cast<QWidget*>(m_editSheet) : m_window,
              tr("Authorization Revoked"),
              tr("Kestrin's authorization for this Dropbox account has been revoked. Choose \"Add\" in Sync Manager "
                 "to add this Dropbox account again so you can log into the account and restore authorization for "
                 "Kestrin."),
              tr("OK"));
    return false;
}

bool SyncManagerController::applyOneCloudAccountRule(const WalletTargetLink& link, int32_t newDirection)
{
    if (newDirection == 3 || link.direction != 3 || !link.target->isCloud())
        return true;
    const CloudConfirmation confirmation = confirmSyncWithWalletTargetLink(link);
    if (!confirmation.confirmed)
        return false;
    if (confirmation.linkToTurnOff) {
        WalletTargetLink off = *confirmation.linkToTurnOff;
        changeTargetForWalletTargetLink(&off, QString(), QString(), 3);
    }
    return true;
}

SyncManagerController::CloudConfirmation
SyncManagerController::confirmSyncWithWalletTargetLink(const WalletTargetLink& link)
{
    const std::optional<WalletTargetLink> active =
        getCloudWalletTargetLinkSyncingWithWallet(*m_syncSetup, link.walletPath);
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

void SyncManagerController::changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                                            const QString& locationPath, int32_t syncDirection)
{
    if (!link || !link->target)
        return;
    if (syncDirection != -1 && syncDirection != link->direction) {
        const int code = m_syncSetup->walletTargetLinks().setDirection(syncDirection, link, this);
        // A refused path change was the user's own answer.
        if (code != SyncSetupError::kSuccess && code != SyncSetupError::kNameWithOtherPathExists)
            presentSetupError(code);
    }
    Target& target = *link->target;
    bool changed = false;
    if (!locationName.isNull() && locationName != target.name()) {
        target.setName(locationName);
        changed = true;
    }
    if (target.kind() == Sync::kLocationFolder && !locationPath.isNull() && locationPath != target.location()) {
        target.setLocation(locationPath);
        changed = true;
    }
    if (changed) {
        if (const int code = m_syncSetup->targetQuickList().updateTarget(target))
            presentSetupError(code);
    }
}

void SyncManagerController::presentSetupError(int code) { Alert::presentError(SyncSetupError(code), m_window); }

bool SyncManagerController::changeTargetLinkWalletPath(const std::shared_ptr<Target>& target,
                                                       const QString& currentWalletPath, const QString& newWalletPath)
{
    return showAlert(m_window, pathChangeQuestion(target.get(), currentWalletPath, newWalletPath), QString(), tr("Yes"),
                     tr("No")) == Alert::firstButtonReturn;
}

void SyncManagerController::pressedChangeSyncDirectionContextMenu(int32_t direction)
{
    std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link || m_walletPath.isEmpty())
        return;
    if (!checkAuthorizationBeforeTurningOn(*link, direction) || !applyOneCloudAccountRule(*link, direction))
        return;
    changeTargetForWalletTargetLink(&*link, QString(), QString(), direction);
    reloadLocations();
    selectRow(indexOfItemWithLocationName(link->target->userFriendlyName()));
    refreshSyncingWalletTable();
}

void SyncManagerController::pressedRemoveButton()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link)
        return;
    Target& target = *link->target;
    QString informative;
    if (m_syncSetup->walletTargetLinks().doAnyWalletsSyncWithTarget(target, m_walletPath))
        informative = tr("Other wallets are currently set to synchronize with this location. Deleting it will "
                         "delete all wallet partnerships with that location.");
    else if (!m_walletPath.isEmpty())
        informative = tr("The wallet '%1' will no longer synchronize with this location.").arg(walletName());
    else
        informative = tr("You will no longer be able to set up wallets to synchronize with this location.");
    if (showAlert(m_window,
                  tr("Are you sure you want to remove the sync location '%1'?").arg(target.userFriendlyName()),
                  informative, tr("Yes"), tr("No")) != Alert::firstButtonReturn)
        return;
    target.unlinkStoredAccount();
    m_syncSetup->targetQuickList().removeTarget(target);
    selectRow(-1);
    reloadLocations();
    refreshSyncingWalletTable();
}

} // namespace syncui
