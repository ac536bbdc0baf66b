#pragma once
#include "sync/setup/SyncSetupModel.h"

#include <functional>
#include <optional>

class SyncSetup;

// The first of the wallet's links (in the set-up's order) whose direction is not 3 (no sync) and
// whose target passes the test; none when there is no such link.
std::optional<WalletTargetLink> firstActiveLinkOfWallet(SyncSetup& setup, const QString& walletPath,
                                                        const std::function<bool(const Target&)>& test);
// The wallet's active cloud link.
std::optional<WalletTargetLink> getCloudWalletTargetLinkSyncingWithWallet(SyncSetup& setup, const QString& walletPath);
