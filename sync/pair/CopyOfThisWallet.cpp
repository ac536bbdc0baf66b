/*
 * Recognises a copy that was synced, with no record, from another wallet holding a state of this
 * one, and warns when the merge may bring cards back. The watch compares the copy's list of
 * unrecorded states with the local marks and, on a match, collects the card ids at risk. Once
 * there is a merged wallet, those ids are looked up in it to decide whether to log.
 */
#include "sync/pair/CopyOfThisWallet.h"

#include "sync/descent/CopyMarks.h"
#include "sync/log/Log.h"
#include "sync/pair/MergeVerdicts.h"
#include "sync/views/WalletView.h"

#include <algorithm>

namespace Sync {

namespace {

// Cards the base holds are left out, as their absence from the other side is a deletion: with 1,
// 2, 3 in `side`, 2 in `other` and 3 in `base`, only 1 is answered.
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
    // The dereference below relies on changedSinceNewest() being true only where the newest write
    // kept its commit count.
    if (!noRecord || !local.changedSinceNewest())
        return local.unrecorded();
    return local.unrecorded().with({local.newest(), *local.committedAt(), writer});
}

CopyOfThisWalletWatch watchCopyOfThisWallet(WalletView& local, WalletView& remote, WalletView& base,
                                            const CopyMarks& localMarks, const CopyMarks& remoteMarks,
                                            const std::vector<uint64_t>& own)
{
    CopyOfThisWalletWatch watch;
    // Not one this wallet's own sync with no record wrote, at another location (its list keeps those).
    const std::vector<UnrecordedWallets::State>& states = remoteMarks.unrecorded().states();
    const std::vector<UnrecordedWallets::State>& ownStates = localMarks.unrecorded().states();
    const auto copys = [&](const UnrecordedWallets::State& state, uint64_t mark, uint64_t committedAt) {
        return state.mark == mark && state.committedAt == committedAt &&
               std::find(own.begin(), own.end(), state.writer) == own.end() &&
               std::find(ownStates.begin(), ownStates.end(), state) == ownStates.end();
    };
    // The wallet's newest state, or one it wrote past since (changed since then too).
    const auto ofThisWallet = [&](const UnrecordedWallets::State& state) {
        // In the second case the state is compared with its own mark and count, so only the two
        // exclusions in `copys` can still reject it.
        return (localMarks.changedSinceNewest() && copys(state, localMarks.newest(), *localMarks.committedAt())) ||
               (localMarks.contains(state.mark) && localMarks.past().holds(state.mark, state.committedAt) &&
                copys(state, state.mark, state.committedAt));
    };
    watch.synced = std::any_of(states.begin(), states.end(), ofThisWallet);
    // These must be taken while the sides still differ; without a match the lists stay empty.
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
    // A card kept twice counts only together with a matched state.
    const bool mayBringBack =
        watch.synced && (keptTwice || holdsAnyOf(merged, watch.deletedThere) || holdsAnyOf(merged, watch.onlyHere) ||
                         holdsAnyOf(merged, watch.onlyThere));
    if (mayBringBack)
        log.logCopyOfThisWalletSynced(location);
    return mayBringBack;
}

} // namespace Sync
