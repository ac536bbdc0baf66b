// The sync manager's additions: the window each family of the Add page opens, the savers of a new
// or known location the families share, the synchronize-now question and the Download command.
#include "syncui/manager/SyncManagerController.h"

#include "appkit/Alert.h"
#include "appkit/BookmarkController.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/AddFolderSheet.h"
#include "syncui/manager/CloudServiceSheet.h"
#include "syncui/manager/DevicePairing.h"
#include "syncui/manager/FolderSyncSetupController.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"

#include <QDir>

#include <optional>

namespace syncui {

// Hands the controller itself to the family's function; the LocationAdding overrides give it the
// window, the set-up and the wallet path to work with.
void SyncManagerController::openAddLocationWindow(LocationFamily family)
{
    switch (family) {
    case LocationFamily::CloudServices: chooseCloudService(*this); return;
    case LocationFamily::Phones: pairDevice(*this); return;
    case LocationFamily::Folders: addFolderLocation(*this); return;
    }
}

bool SyncManagerController::canAddLocation(LocationFamily family) const
{
    // Phones are the one family with a condition; cloud services and folders can be added whatever
    // canPairDevices says.
    return family != LocationFamily::Phones || canPairDevices(*this);
}

void SyncManagerController::clearListSelection() { m_window->locations->selectRow(-1); }

bool SyncManagerController::canDownload(const Target& target) const
{
    // The other kinds download through their set-up wizards.
    return target.isPlainFolder() || canDownloadFromCloud(target) || (target.isPhone() && phoneTargets());
}

void SyncManagerController::saveFolderTarget(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    if (!target)
        return;
    // The predicate recognizes an already linked target by its location alone, while the phone
    // saver also asks for the kind. After a refusal nothing below runs, so the list and its
    // selection stay as they were.
    if (!m_changes->saveTarget(target, walletPath,
                               [&](const Target& linked) { return linked.location() == target->location(); }))
        return;
    m_window->locations->reload();
    // Selecting comes after the reload, so that a newly saved location is already in the list.
    m_window->locations->selectLocationAt(target->location());
    afterSaving(walletPath);
}

void SyncManagerController::saveMobileDeviceTarget(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    if (!target)
        return;
    // Stays empty unless saveTarget reports a link that the set-up already held for this device.
    std::optional<WalletTargetLink> known;
    const bool saved = m_changes->saveTarget(
        target, walletPath,
        [&](const Target& linked) { return linked.isPhone() && linked.location() == target->location(); }, &known);
    if (!saved)
        return;
    if (known) {
        // The device's own values (its address and log-in) may have changed since it was paired.
        known->target->updateEditableValuesFrom(*target);
        // A non-zero code is a failure. It is presented, but it does not stop the reload, the
        // selection and the question below.
        if (const int code = m_syncSetup->targetQuickList().updateTarget(*known->target))
            m_changes->presentSetupError(code);
    }
    m_window->locations->reload();
    // A known device is looked up by the name its stored target carries, which need not be the
    // name of the target passed in.
    m_window->locations->selectLocationNamed(known ? known->target->userFriendlyName() : target->userFriendlyName());
    afterSaving(walletPath);
}

void SyncManagerController::afterSaving(const QString& walletPath)
{
    m_window->locations->refreshSyncingWallets();
    showSyncManagerSetupTab(0, false);
    // Without a wallet only the location was saved, so there is nothing to synchronize and no
    // question to ask.
    if (walletPath.isEmpty())
        return;
    Alert alert = Alert::alertWithTitle(tr("Would you like to synchronize now?"), QString(), tr("Yes"), tr("No"));
    alert.parentWindow = m_window;
    if (alert.runModal() != Alert::firstButtonReturn)
        return;
    // No sync starts here. The caller of showSyncManagerWindow reads the flag through
    // startSyncAfterSyncSetup once the window has closed, and the next opening clears it.
    m_startSyncAfterSyncSetup = true;
    pressedCloseButton();
}

void SyncManagerController::pressedDownloadButton()
{
    const std::optional<WalletTargetLink> link = m_window->locations->selectedLink();
    // The last test also does the work: for a phone or tablet, downloadFromDevice opens the wizard
    // and returns true, which ends the command. It has to stay behind canDownload, since it acts
    // rather than asks.
    if (!link || !canDownload(*link->target) || downloadFromDevice(link->target))
        return;
    if (canDownloadFromCloud(*link->target)) {
        openCloudServiceWizard(link->target->kind(), QString(""), link->target);
        return;
    }
    // What is left must be a FolderTarget; for other kinds the cast gives null and the command
    // ends.
    auto folder = std::dynamic_pointer_cast<FolderTarget>(link->target);
    if (!folder)
        return;
    // Linux has no security scope: the bookmark is kept and access needs no starting or stopping.
    if (QDir::isAbsolutePath(folder->location()))
        BookmarkController().getBookmarkForUrl(QUrl::fromLocalFile(folder->location()), BookmarkController::Folder);
    // The lambda's copy of the shared pointer keeps the folder target alive for as long as the
    // callback is held.
    FolderSyncSetupController::beginSheetWithParent(m_window, *m_syncSetup, folder, QString(""),
                                                    [this, folder](const QString& chosen) {
                                                        // A null path saves nothing. An empty but non-null
                                                        // path passes this test and saves the location
                                                        // alone.
                                                        if (!chosen.isNull())
                                                            saveFolderTarget(folder, chosen);
                                                    });
}

} // namespace syncui
