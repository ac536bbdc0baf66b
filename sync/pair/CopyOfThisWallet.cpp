#include "sync/pair/CopyOfThisWallet.h"

#include "sync/descent/CopyMarks.h"
#include "sync/log/Log.h"
#include "sync/pair/MergeVerdicts.h"
#include "sync/views/WalletView.h"

#include <algorithm>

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

UnrecordedWallets unrecordedWalletsOf(const CopyMarks& local, bool noRecord, uint64_t writer)
{
    if (!noRecord || !local.changedSinceNewest())
        return local.unrecorded();
    return local.unrecorded().with({local.newest(), *local.committedAt(), writer});
}

CopyOfThisWalletWatch watchCopyOfThisWallet(WalletView& local, WalletView& remote, WalletView& base,
                                            const CopyMarks& localMarks, const CopyMarks& remoteMarks,
                                            const std::vector<uint64_t>& own)
{
    CopyOfThisWalletWatch watch;
    // Or a state this wallet wrote past since, changed since then too.
    const auto ownPast = [&](const UnrecordedWallets::State& state) {
        return localMarks.contains(state.mark) && localMarks.past().holds(state.mark, state.committedAt) &&
               remoteMarks.unrecorded().holds(state.mark, state.committedAt, own);
    };
    const std::vector<UnrecordedWallets::State>& states = remoteMarks.unrecorded().states();
    watch.synced = (localMarks.changedSinceNewest() &&
                    remoteMarks.unrecorded().holds(localMarks.newest(), *localMarks.committedAt(), own)) ||
                   std::any_of(states.begin(), states.end(), ownPast);
    if (watch.synced) {
        watch.deletedThere = Sync::deletedThere(local, remote, base);
        watch.onlyHere = onlyIn(local, remote, base);
        watch.onlyThere = onlyIn(remote, local, base);
    }
    return watch;
}

bool tellCopyOfThisWallet(const CopyOfThisWalletWatch& watch, WalletView& merged, bool keptTwice, Log& log,
                          const wchar_t* location)
{
    const bool mayBringBack =
        watch.synced && (keptTwice || holdsAnyOf(merged, watch.deletedThere) || holdsAnyOf(merged, watch.onlyHere) ||
                         holdsAnyOf(merged, watch.onlyThere));
    if (mayBringBack)
        log.logCopyOfThisWalletSynced(location);
    return mayBringBack;
}

} // namespace Sync
