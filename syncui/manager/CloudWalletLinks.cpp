#include "syncui/manager/CloudWalletLinks.h"

#include "sync/SyncSetup.h"
#include "sync/Target.h"

std::optional<WalletTargetLink> getCloudWalletTargetLinkSyncingWithWallet(SyncSetup& setup, const QString& walletPath)
{
    for (const WalletTargetLink& link : setup.targetQuickList().getWalletTargetLinksForWallet(walletPath))
        if (link.target && link.direction != 3 && link.target->isCloud())
            return link;
    return std::nullopt;
}
