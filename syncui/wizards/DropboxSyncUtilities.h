#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <QString>

#include <optional>

class SyncSetup;

namespace Sync {
class TargetClassTable;
}

// Which Dropbox location a wallet syncs with, in the given set-up or in the saved one (read with the
// table of target classes).
class DropboxSyncUtilities {
public:
    // The wallet's first link to a Dropbox location whose direction is not 3 (no sync).
    static std::optional<WalletTargetLink> getDropboxWalletTargetLinkSyncingWithWallet(const QString& walletPath,
                                                                                       SyncSetup& setup);
    static std::optional<WalletTargetLink>
    getDropboxWalletTargetLinkSyncingWithWallet(const QString& walletPath, const Sync::TargetClassTable& classes);
    // That link's location name, "" when there is none.
    static QString getDropboxLocationNameWalletIsSyncingWith(const QString& walletPath, SyncSetup& setup);
    static QString getDropboxLocationNameWalletIsSyncingWith(const QString& walletPath,
                                                             const Sync::TargetClassTable& classes);
};
