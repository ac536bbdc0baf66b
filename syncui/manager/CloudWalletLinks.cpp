/*
 * Searches a wallet's links for the first active one whose target passes a test; the cloud lookup
 * is that search with isCloud() as the test.
 */
#include "syncui/manager/CloudWalletLinks.h"

#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"

std::optional<WalletTargetLink> firstActiveLinkOfWallet(SyncSetup& setup, const QString& walletPath,
                                                        const std::function<bool(const Target&)>& test)
{
    // The target is checked for null before the test gets it by reference.
    for (const WalletTargetLink& link : setup.targetQuickList().getWalletTargetLinksForWallet(walletPath))
        if (link.target && link.direction != 3 && test(*link.target))
            return link;
    return std::nullopt;
}

std::optional<WalletTargetLink> getCloudWalletTargetLinkSyncingWithWallet(SyncSetup& setup, const QString& walletPath)
{
    return firstActiveLinkOfWallet(setup, walletPath, [](const Target& target) { return target.isCloud(); });
}
