#include "sync/pair/CopyOfThisWallet.h"

#include "sync/descent/CopyMarks.h"
#include "sync/pair/MergeVerdicts.h"
#include "sync/views/WalletView.h"

namespace Sync {

namespace {

CardIds onlyIn(WalletView& side, WalletView& other, WalletView& base)
{
    CardIds ids;
    const CardIndex& otherIndex = other.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : side.cardIndex())
        if (!otherIndex.count(id) && !baseIndex.count(id))
            ids.push_back(id);
    return ids;
}

} // namespace

UnrecordedWallets unrecordedWalletsOf(const CopyMarks& local, bool noRecord)
{
    if (!noRecord || !local.changedSinceNewest())
        return local.unrecorded();
    return local.unrecorded().with({local.newest(), *local.committedAt()});
}

CopyOfThisWalletWatch watchCopyOfThisWallet(WalletView& local, WalletView& remote, WalletView& base,
                                            const CopyMarks& localMarks, const CopyMarks& remoteMarks,
                                            bool withRecord)
{
    CopyOfThisWalletWatch watch;
    watch.synced = withRecord && localMarks.changedSinceNewest() &&
                   remoteMarks.unrecorded().holds(localMarks.newest(), *localMarks.committedAt());
    if (watch.synced) {
        watch.deletedThere = Sync::deletedThere(local, remote, base);
        watch.onlyHere = onlyIn(local, remote, base);
    }
    return watch;
}

bool copyOfThisWalletMayBringBack(const CopyOfThisWalletWatch& watch, WalletView& merged, bool keptTwice)
{
    return watch.synced &&
           (keptTwice || holdsAnyOf(merged, watch.deletedThere) || holdsAnyOf(merged, watch.onlyHere));
}

} // namespace Sync
