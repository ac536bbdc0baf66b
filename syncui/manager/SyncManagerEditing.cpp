// The sync manager's changes to one location: the edit sheet, the direction menu and removing.
#include "syncui/manager/SyncManagerController.h"

#include "appkit/AppSeams.h"
#include "sync/Target.h"
#include "syncui/manager/EditSyncLocationSheet.h"
#include "syncui/manager/SyncDirectionTexts.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"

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
    if (!m_changes->applyOneCloudAccountRule(edited, direction))
        return;
    m_changes->changeTargetForWalletTargetLink(&edited, m_editSheet->name(), isFolder ? m_editSheet->path() : QString(),
                                               direction);
    reloadLocations();
    m_window->locations->selectRow(indexOfItemWithLocationName(edited.target->userFriendlyName()));
    refreshSyncingWalletTable();
}

void SyncManagerController::pressedEditSyncLocationOkButton()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link || !validateEditSheetFields())
        return;
    if (!m_changes->checkAuthorizationBeforeTurningOn(*link, m_editSheet->direction(), m_editSheet))
        return;
    m_editSheet->accept();
}

bool SyncManagerController::validateEditSheetFields()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link)
        return true;
    if (m_editSheet->isPathVisible() && !m_changes->validateLocationPath(m_editSheet->path(), m_editSheet)) {
        m_editSheet->showLocationTab();
        m_editSheet->pathField().setFocus();
        return false;
    }
    const QString name = m_editSheet->name();
    if (!name.isEmpty() && !m_changes->validateLocationName(name, link->target.get(), m_editSheet)) {
        m_editSheet->showLocationTab();
        m_editSheet->nameField().setFocus();
        return false;
    }
    return true;
}

void SyncManagerController::changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                                            const QString& locationPath, int32_t syncDirection)
{
    m_changes->changeTargetForWalletTargetLink(link, locationName, locationPath, syncDirection);
}

void SyncManagerController::pressedChangeSyncDirectionContextMenu(int32_t direction)
{
    std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link || m_walletPath.isEmpty())
        return;
    if (!m_changes->checkAuthorizationBeforeTurningOn(*link, direction, m_window) ||
        !m_changes->applyOneCloudAccountRule(*link, direction))
        return;
    m_changes->changeTargetForWalletTargetLink(&*link, QString(), QString(), direction);
    reloadLocations();
    m_window->locations->selectRow(indexOfItemWithLocationName(link->target->userFriendlyName()));
    refreshSyncingWalletTable();
}

void SyncManagerController::pressedRemoveButton()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link || !m_changes->removeLocation(*link->target, m_walletPath))
        return;
    m_window->locations->selectRow(-1);
    reloadLocations();
    refreshSyncingWalletTable();
}

} // namespace syncui
