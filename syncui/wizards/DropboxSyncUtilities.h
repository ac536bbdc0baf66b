#pragma once
#include "sync/SyncSetupModel.h"

#include <QString>

#include <optional>

class SyncSetup;

// Which Dropbox location a wallet syncs with. Without a set-up the saved one is loaded and asked.
class DropboxSyncUtilities {
public:
    // The wallet's first link to a Dropbox location whose direction is not 3 (no sync).
    static std::optional<WalletTargetLink> getDropboxWalletTargetLinkSyncingWithWallet(const QString& walletPath,
                                                                                       SyncSetup* setup);
    // That link's location name, "" when there is none.
    static QString getDropboxLocationNameWalletIsSyncingWith(const QString& walletPath, SyncSetup* setup);
};
