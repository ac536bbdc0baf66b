#pragma once
#include "sync/SyncSetupModel.h"

#include <optional>

class SyncSetup;

// The wallet's active cloud link: the first of its links (in the set-up's order) to a cloud target
// whose direction is not 3 (no sync); none when there is no such link.
std::optional<WalletTargetLink> getCloudWalletTargetLinkSyncingWithWallet(SyncSetup& setup, const QString& walletPath);
