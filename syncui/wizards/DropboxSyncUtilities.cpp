/*
 * Finds the Dropbox location a wallet syncs with by searching its active links for a Dropbox
 * target. The calls that take a class table first load the saved set-up into a temporary one and
 * then run the same search; the name calls reduce the link found to its location's name.
 */
#include "syncui/wizards/DropboxSyncUtilities.h"

#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"
#include "syncui/manager/CloudWalletLinks.h"

namespace {

// A missing link and a location with an empty name both give "".
QString nameOf(const std::optional<WalletTargetLink>& link) { return link ? link->target->name() : QString(""); }

} // namespace

std::optional<WalletTargetLink>
DropboxSyncUtilities::getDropboxWalletTargetLinkSyncingWithWallet(const QString& walletPath, SyncSetup& setup)
{
    return firstActiveLinkOfWallet(setup, walletPath,
                                   [](const Target& target) { return target.isOfKind(Sync::kLocationDropbox); });
}

std::optional<WalletTargetLink>
DropboxSyncUtilities::getDropboxWalletTargetLinkSyncingWithWallet(const QString& walletPath,
                                                                  const Sync::TargetClassTable& classes)
{
    // Loaded afresh on each call, so changes not yet saved in another set-up object are not seen.
    SyncSetup saved(classes);
    saved.load();
    return getDropboxWalletTargetLinkSyncingWithWallet(walletPath, saved);
}

QString DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith(const QString& walletPath, SyncSetup& setup)
{
    return nameOf(getDropboxWalletTargetLinkSyncingWithWallet(walletPath, setup));
}

QString DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith(const QString& walletPath,
                                                                        const Sync::TargetClassTable& classes)
{
    return nameOf(getDropboxWalletTargetLinkSyncingWithWallet(walletPath, classes));
}
