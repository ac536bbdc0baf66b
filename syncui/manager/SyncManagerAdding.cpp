// The sync manager's additions: a folder location from the folder sheet, the savers shared with
// the device pairing, the synchronize-now question and the Download command.
#include "syncui/manager/SyncManagerController.h"

#include "appkit/Alert.h"
#include "appkit/AppSeams.h"
#include "appkit/BookmarkController.h"
#include "sync/FolderTarget.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/AddFolderSheet.h"
#include "syncui/manager/FolderSyncSetupController.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"

#include <QDir>
#include <QLineEdit>

namespace syncui {

namespace {

bool isPhoneOrTablet(const Target& target)
{
    return target.kind() == Sync::kLocationIPhone || target.kind() == Sync::kLocationAndroidWireless;
}

} // namespace

bool SyncManagerController::canDownload(const Target& target) const
{
    // The other kinds download through their set-up wizards.
    return target.kind() == Sync::kLocationFolder || canDownloadFromCloud(target) ||
           (isPhoneOrTablet(target) && phoneTargets());
}

void SyncManagerController::pressedOtherSyncButton()
{
    if (!m_addFolderSheet) {
        m_addFolderSheet = new AddFolderSheet(m_window);
        m_addFolderSheet->chooseClicked = [this] { browseForFolder(m_addFolderSheet->pathField(), m_addFolderSheet); };
        m_addFolderSheet->okClicked = [this] { pressedChooseFolderSyncLocationOkButton(); };
    }
    m_addFolderSheet->clear();
    if (!AppSeams::modalRunner().runModal(*m_addFolderSheet))
        return;

    const QString path = m_addFolderSheet->pathField().text();
    // A server address ("ftp:") is no local folder: it has no bookmark.
    if (QDir::isAbsolutePath(path))
        BookmarkController().getBookmarkForUrl(QUrl::fromLocalFile(path), BookmarkController::Folder);
    auto target = std::make_shared<FolderTarget>(path, m_addFolderSheet->nameField().text());
    const QStringList wallets = target->fileList();
    const bool onlyThisWallet = wallets.size() == 1 && !m_walletPath.isEmpty() &&
                                wallets.first().compare(lastPathComponent(m_walletPath), Qt::CaseInsensitive) == 0;
    if (wallets.isEmpty() || onlyThisWallet) {
        saveFolderTarget(target, m_walletPath);
        return;
    }
    FolderSyncSetupController::beginSheetWithParent(m_window, *m_syncSetup, target, m_walletPath,
                                                    [this, target](const QString& chosen) {
                                                        if (!chosen.isNull())
                                                            saveFolderTarget(target, chosen);
                                                    });
}

void SyncManagerController::pressedChooseFolderSyncLocationOkButton()
{
    AddFolderSheet& sheet = *m_addFolderSheet;
    if (!m_changes->validateLocationPath(sheet.pathField().text(), &sheet)) {
        sheet.pathField().setFocus();
        return;
    }
    const QString name = sheet.nameField().text();
    if (!name.isEmpty() && !m_changes->validateLocationName(name, nullptr, &sheet)) {
        sheet.nameField().setFocus();
        return;
    }
    sheet.accept();
}

void SyncManagerController::saveFolderTarget(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    if (!target)
        return;
    if (!m_changes->saveTarget(target, walletPath,
                               [&](const Target& linked) { return linked.location() == target->location(); }))
        return;
    reloadLocations();
    m_window->locations->selectRow(indexOfItemWithLocationPath(target->location()));
    afterSaving(walletPath);
}

void SyncManagerController::saveMobileDeviceTarget(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    if (!target)
        return;
    std::optional<WalletTargetLink> known;
    const bool saved = m_changes->saveTarget(
        target, walletPath,
        [&](const Target& linked) { return isPhoneOrTablet(linked) && linked.location() == target->location(); },
        &known);
    if (!saved)
        return;
    if (known) {
        // The device's own values (its address and log-in) may have changed since it was paired.
        known->target->updateEditableValuesFrom(*target);
        if (const int code = m_syncSetup->targetQuickList().updateTarget(*known->target))
            m_changes->presentSetupError(code);
    }
    reloadLocations();
    m_window->locations->selectRow(
        indexOfItemWithLocationName(known ? known->target->userFriendlyName() : target->userFriendlyName()));
    afterSaving(walletPath);
}

void SyncManagerController::afterSaving(const QString& walletPath)
{
    refreshSyncingWalletTable();
    showSyncManagerSetupTab(0, false);
    if (walletPath.isEmpty())
        return;
    Alert alert = Alert::alertWithTitle(tr("Would you like to synchronize now?"), QString(), tr("Yes"), tr("No"));
    alert.parentWindow = m_window;
    if (alert.runModal() != Alert::firstButtonReturn)
        return;
    m_startSyncAfterSyncSetup = true;
    pressedCloseButton();
}

void SyncManagerController::pressedDownloadButton()
{
    const std::optional<WalletTargetLink> link = walletTargetLinkOfSelectedSyncLocation();
    if (!link || !canDownload(*link->target) || downloadFromDevice(link->target))
        return;
    if (canDownloadFromCloud(*link->target)) {
        openCloudServiceWizard(link->target->className(), QString(""), link->target);
        return;
    }
    auto folder = std::dynamic_pointer_cast<FolderTarget>(link->target);
    if (!folder)
        return;
    // Linux has no security scope: the bookmark is kept and access needs no starting or stopping.
    if (QDir::isAbsolutePath(folder->location()))
        BookmarkController().getBookmarkForUrl(QUrl::fromLocalFile(folder->location()), BookmarkController::Folder);
    FolderSyncSetupController::beginSheetWithParent(m_window, *m_syncSetup, folder, QString(""),
                                                    [this, folder](const QString& chosen) {
                                                        if (!chosen.isNull())
                                                            saveFolderTarget(folder, chosen);
                                                    });
}

} // namespace syncui
