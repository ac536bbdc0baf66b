#include "syncui/wizards/DropboxSyncUtilities.h"

#include "sync/SyncSetup.h"
#include "sync/Target.h"
#include "syncui/manager/CloudWalletLinks.h"

std::optional<WalletTargetLink>
DropboxSyncUtilities::getDropboxWalletTargetLinkSyncingWithWallet(const QString& walletPath, SyncSetup* setup)
{
    SyncSetup saved;
    if (!setup) {
        saved.load();
        setup = &saved;
    }
    return firstActiveLinkOfWallet(*setup, walletPath,
                                   [](const Target& target) { return target.kind() == Sync::kLocationDropbox; });
}

QString DropboxSyncUtilities::getDropboxLocationNameWalletIsSyncingWith(const QString& walletPath, SyncSetup* setup)
{
    const std::optional<WalletTargetLink> link = getDropboxWalletTargetLinkSyncingWithWallet(walletPath, setup);
    return link ? link->target->name() : QString("");
}
