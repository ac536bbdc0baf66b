/*
 * Loads the saved sync set-up at construction and turns a wallet's links into views for callers
 * outside the set-up; cloud links also get a function that makes their cloud wallet on demand.
 */
#include "sync/setup/SavedSyncLinks.h"

#include "sync/locations/Target.h"
#include "sync/setup/SyncSetup.h"

SavedSyncLinks::SavedSyncLinks(const Sync::TargetClassTable& classes, CloudWalletMaker makeCloudWallet)
    : m_setup(std::make_unique<SyncSetup>(classes)), m_makeCloudWallet(std::move(makeCloudWallet))
{
    m_setup->load();
}

SavedSyncLinks::~SavedSyncLinks() = default;

std::vector<SyncLinkView> SavedSyncLinks::linksOfWallet(const QString& walletPath) const
{
    std::vector<SyncLinkView> views;
    for (const WalletTargetLink& link : m_setup->targetQuickList().getWalletTargetLinksForWallet(walletPath)) {
        // The trailing empty braces leave makeCloudWallet unset, and it stays so for links that
        // are not cloud links or when no maker was given.
        SyncLinkView view{link.walletPath, link.direction, link.target->isCloud(), link.target->serviceName(), {}};
        if (view.isCloud && m_makeCloudWallet) {
            // The link's target is a copy of its own, so the maker may keep it as long as it likes.
            view.makeCloudWallet = [maker = m_makeCloudWallet, target = link.target, walletPath = link.walletPath] {
                return maker(*target, walletPath);
            };
        }
        views.push_back(std::move(view));
    }
    return views;
}
