// The sync manager's changes to one location: the edit sheet, the direction menu and removing.
#include "syncui/manager/SyncManagerController.h"

#include "sync/locations/Target.h"
#include "syncui/manager/EditSyncLocationSheet.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"

namespace syncui {

void SyncManagerController::pressedEditButton()
{
    const std::optional<WalletTargetLink> link = m_window->locations->selectedLink();
    if (!link)
        return;
    // Made at the first edit and used again until the window closes, when showSyncManagerWindow
    // sets the pointer back to null.
    if (!m_editSheet)
        m_editSheet = new EditSyncLocationSheet(m_window);
    if (!m_editSheet->edit(*link, *m_changes, !m_walletPath.isEmpty()))
        return;

    // The rule and the change work on this copy, as the selected link is held const.
    WalletTargetLink edited = *link;
    const int32_t direction = m_editSheet->direction();
    // The rule is applied before anything is stored; if it returns false, the name and path from
    // the sheet are dropped along with the direction.
    if (!m_changes->applyOneCloudAccountRule(edited, direction))
        return;
    // Only a folder's path is the user's to change.
    m_changes->changeTargetForWalletTargetLink(
        &edited, m_editSheet->name(), link->target->isPlainFolder() ? m_editSheet->path() : QString(), direction);
    // The name is read after the change, so that a renamed location is looked up under its current
    // name.
    showChangedLocations(edited.target->userFriendlyName());
}

void SyncManagerController::changeTargetForWalletTargetLink(WalletTargetLink* link, const QString& locationName,
                                                            const QString& locationPath, int32_t syncDirection)
{
    m_changes->changeTargetForWalletTargetLink(link, locationName, locationPath, syncDirection);
}

void SyncManagerController::pressedChangeSyncDirectionContextMenu(int32_t direction)
{
    std::optional<WalletTargetLink> link = m_window->locations->selectedLink();
    if (!link || m_walletPath.isEmpty())
        return;
    // Authorization is checked first and the account rule is reached only if that succeeds. When
    // either says no, the stored direction stays as it was.
    if (!m_changes->checkAuthorizationBeforeTurningOn(*link, direction, m_window) ||
        !m_changes->applyOneCloudAccountRule(*link, direction))
        return;
    // The null name and path leave both unchanged, so only the direction is stored.
    m_changes->changeTargetForWalletTargetLink(&*link, QString(), QString(), direction);
    showChangedLocations(link->target->userFriendlyName());
}

void SyncManagerController::pressedRemoveButton()
{
    const std::optional<WalletTargetLink> link = m_window->locations->selectedLink();
    if (!link || !m_changes->removeLocation(*link->target, m_walletPath))
        return;
    // The selected row belonged to the removed location, so the selection is cleared before the
    // list is rebuilt, and the null name below selects no other.
    m_window->locations->selectRow(-1);
    showChangedLocations(QString());
}

} // namespace syncui
