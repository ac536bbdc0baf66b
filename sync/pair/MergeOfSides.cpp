#include "sync/pair/MergeOfSides.h"

#include "sync/merge/CardMerge.h"
#include "sync/merge/MergeCompatibility.h"
#include "sync/pair/BaseChoice.h"
#include "sync/pair/BaseStanding.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergeVerdicts.h"
#include "sync/pair/MergingPair.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/WalletSoundness.h"

namespace Sync {

namespace {

SettingsRecord settingsOf(WalletView& side)
{
    SettingsRecord settings{};
    side.getSettings(settings);
    return settings;
}
} // namespace

std::optional<MergedSides> mergeSides(MergingPair& pair, const OpenedPair& opened, ChosenBase& chosen,
                                      const BaseStanding& standing)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    MergedSides merged;
    local.getCategories(merged.localBefore);
    remote.getCategories(merged.remoteBefore);
    const SideBefore localSide = rememberSide(local);
    merged.localIdsRead = cardIdsOf(local.cardIndex());
    merged.remoteIdsRead = cardIdsOf(remote.cardIndex());
    CategoryIdMap categoryIdMap;
    if (pair.cancelled())
        return std::nullopt;
    mergeCategories(local, remote, lastSync, categoryIdMap);
    if (pair.cancelled())
        return std::nullopt;
    merged.copies = local.copyMarks().origins().joinedWith(remote.copyMarks().origins());
    const MergeWatch watch = watchMerge(pair, opened, chosen, standing);
    // A copied home an older version hides may have set a value back there, as under a shared writer:
    // its save is a change, and both versions are kept under the warning below. So may either side
    // against a write both took a change of that this computer never read.
    chosen.resaved.cards.countAsChange = chosen.descent.sharedWriter || chosen.descent.linesReadChanged ||
                                         chosen.readApart || watch.uncounted == UncountedWrites::OlderVersion ||
                                         watch.uncounted == UncountedWrites::MarksBegunSince;
    chosen.resaved.cards.keptOverDeletion = chosen.readApart;
    chosen.resaved.cards.changedSince = chosen.changedSinceRead;
    const bool keptTwice = mergeCards(local, remote, lastSync, pair.log, pair.afterCommit, categoryIdMap, merged.copies,
                                      chosen.resaved.cards, chosen.baseUnproven);
    judgeMerge(pair, chosen, standing, watch, merged.copies, keptTwice);
    if (pair.cancelled())
        return std::nullopt;
    restoreShortcutSources(local, remote, lastSync);
    restoreMissingCategories(local, remote, lastSync, merged.localBefore, merged.remoteBefore);
    if (pair.cancelled())
        return std::nullopt;
    reconcileKeyRings(local, remote, lastSync, pair.afterCommit, opened.keeper, standing.agreedPasswordKey);
    // The other wallet's own computer then meets this wallet there, and is asked before it takes
    // anything from it. A wallet merged into the location's here leaves the location's file the
    // wallet every other computer knows.
    if (opened.keeper == Keeper::Local)
        remote.takeCreationStamp(settingsOf(local));
    refuseDamagingMerge(local, remote, localSide, opened.key.get());
    merged.remoteIdentity = RemoteIdentity::of(remote);
    merged.remoteIdentity.noteLocal(local);
    return merged;
}

} // namespace Sync
