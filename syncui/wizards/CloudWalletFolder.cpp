/*
 * Settles whether a wallet file may go into a folder by asking up to two yes/no questions, each
 * run as a modal alert over the wizard. Every return but the last leaves the set-up as it was; a
 * link is switched off only after the second yes.
 */
#include "syncui/wizards/CloudWalletFolder.h"

#include "appkit/Alert.h"
#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/manager/SyncSetupDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

QString text(const char* source) { return QCoreApplication::translate("CloudServiceSyncSetup", source); }

int ask(QWidget* wizard, const QString& title, const QString& message)
{
    Alert alert = Alert::alertWithTitle(title, message, text("Yes"), text("No"));
    alert.parentWindow = wizard;
    return alert.runModal();
}

} // namespace

bool acceptCloudWalletFolder(QWidget* wizard, SyncSetup& setup, const QString& folder, const QString& walletFileName,
                             const Target* selectedTarget)
{
    const QString path = QDir(folder).filePath(walletFileName);
    if (!QFileInfo::exists(path))
        return true;
    if (ask(wizard, text("Use Existing File?"),
            text("A wallet file with the same name already exists in this location. Do you want to sync with the "
                 "existing file?")) != Alert::firstButtonReturn)
        return false;
    std::optional<WalletTargetLink> link = getCloudWalletTargetLinkSyncingWithWallet(setup, path);
    // No conflict exists when the file syncs with no cloud account, when no account is selected,
    // or when both accounts share one location, so the first yes is enough.
    if (!link || !selectedTarget || link->target->location() == selectedTarget->location())
        return true;
    const QString oldName = link->target->name();
    // The four texts go into one arg call, which fills the places in a single pass, so an account
    // name containing "%1" is not replaced again. The old name fills both %2 and %3.
    if (ask(wizard, text("Already Syncing With Cloud Account"),
            text("The wallet '%1' can only be set up to sync with one Cloud Sync account. It is already syncing with "
                 "%2.\r\n\r\nWould you like to turn off syncing with %3 and turn on syncing with %4?")
                .arg(QFileInfo(path).fileName(), oldName, oldName, selectedTarget->name())) != Alert::firstButtonReturn)
        return false;
    setup.walletTargetLinks().setDirection(3, &*link, &syncui::SyncSetupDelegate::sharedDelegate());
    return true;
}
