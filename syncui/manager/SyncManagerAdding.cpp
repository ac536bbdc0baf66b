// The sync manager's additions: a folder location from the folder sheet, the savers shared with
// the device pairing, the synchronize-now question and the Download command.
#include "syncui/manager/SyncManagerController.h"

#include "appkit/Alert.h"
#include "appkit/BookmarkController.h"
#include "base/QtStrings.h"
#include "base/qt/KeyringAdvice.h"
#include "sync/FolderTarget.h"
#include "sync/SyncLocationKinds.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/AddFolderSheet.h"
#include "syncui/manager/FolderSyncSetupController.h"
#include "syncui/manager/SheetAlert.h"
#include "syncui/manager/SyncLocationChanges.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/pages/SyncLocationsPage.h"

#include <QDir>

#include <optional>

namespace syncui {

namespace {

// The password of a typed "ftp:" address goes to the kept passwords at once and the target holds
// the address without it, as the set-up stores it: a folder already set up is found again by its
// address, and takes the password typed. A password that cannot be kept is refused, with why: it
// is never stored in clear, and a folder without it could not log in.
std::optional<QString> addressWithoutKeptPassword(const QString& typed, const Sync::FtpPasswords& passwords,
                                                  QString& refusal)
{
    Sync::FtpAddressPassword split = Sync::splitFtpPassword(typed);
    if (split.password.isNull())
        return typed;
    QString why;
    const bool kept =
        passwords.keep && passwords.keep(Sync::ftpPasswordAccount(split.address), split.password, &why);
    wipeString(split.password);
    if (kept)
        return split.address;
    refusal = why.isEmpty() ? QStringLiteral("no keyring") : why;
    return std::nullopt;
}

} // namespace

bool SyncManagerController::canDownload(const Target& target) const
{
    // The other kinds download through their set-up wizards.
    return target.isPlainFolder() || canDownloadFromCloud(target) || (target.isPhone() && phoneTargets());
}

void SyncManagerController::pressedOtherSyncButton()
{
    if (!m_addFolderSheet)
        m_addFolderSheet = new AddFolderSheet(m_window);
    if (!m_addFolderSheet->run(*m_changes))
        return;

    QString refusal;
    const std::optional<QString> kept =
        addressWithoutKeptPassword(m_addFolderSheet->path(), m_locationKinds.ftpViews.passwords, refusal);
    if (!kept) {
        showAlert(m_window, KeyringAdvice::cannotKeepMessage(tr("the password of the FTP folder")),
                  KeyringAdvice::cannotKeepAdvice(ErrorObject(QStringLiteral("Keyring"), 0,
                                                              {{ErrorObject::localizedDescriptionKey, refusal}})),
                  tr("OK"));
        return;
    }
    const QString& path = *kept;
    // A server address ("ftp:") is no local folder: it has no bookmark.
    if (QDir::isAbsolutePath(path))
        BookmarkController().getBookmarkForUrl(QUrl::fromLocalFile(path), BookmarkController::Folder);
    auto target = std::make_shared<FolderTarget>(path, m_addFolderSheet->name(), m_locationKinds.ftpViews.passwords);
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

void SyncManagerController::saveFolderTarget(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    if (!target)
        return;
    if (!m_changes->saveTarget(target, walletPath,
                               [&](const Target& linked) { return linked.location() == target->location(); }))
        return;
    m_window->locations->reload();
    m_window->locations->selectLocationAt(target->location());
    afterSaving(walletPath);
}

void SyncManagerController::saveMobileDeviceTarget(const std::shared_ptr<Target>& target, const QString& walletPath)
{
    if (!target)
        return;
    std::optional<WalletTargetLink> known;
    const bool saved = m_changes->saveTarget(
        target, walletPath,
        [&](const Target& linked) { return linked.isPhone() && linked.location() == target->location(); }, &known);
    if (!saved)
        return;
    if (known) {
        // The device's own values (its address and log-in) may have changed since it was paired.
        known->target->updateEditableValuesFrom(*target);
        if (const int code = m_syncSetup->targetQuickList().updateTarget(*known->target))
            m_changes->presentSetupError(code);
    }
    m_window->locations->reload();
    m_window->locations->selectLocationNamed(known ? known->target->userFriendlyName() : target->userFriendlyName());
    afterSaving(walletPath);
}

void SyncManagerController::afterSaving(const QString& walletPath)
{
    m_window->locations->refreshSyncingWallets();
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
    const std::optional<WalletTargetLink> link = m_window->locations->selectedLink();
    if (!link || !canDownload(*link->target) || downloadFromDevice(link->target))
        return;
    if (canDownloadFromCloud(*link->target)) {
        openCloudServiceWizard(link->target->kind(), QString(""), link->target);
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
