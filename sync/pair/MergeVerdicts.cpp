#include "sync/pair/MergeVerdicts.h"

#include "sync/bases/DeletedCardsSetBack.h"
#include "sync/log/HeldLogLines.h"
#include "sync/log/Log.h"
#include "sync/log/SyncTexts.h"
#include "sync/merge/CardMerge.h"
#include "sync/pair/BaseChoice.h"
#include "sync/pair/BaseStanding.h"
#include "sync/pair/CopiedWallets.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergingPair.h"
#include "sync/views/LastSyncView.h"

#include <algorithm>

namespace Sync {

bool SidesBefore::broughtBack(WalletView& merged) const
{
    for (const auto& [id, info] : merged.cardIndex())
        if (holdsCard(base, id) && (!holdsCard(local, id) || !holdsCard(remote, id)))
            return true;
    return false;
}

bool SidesBefore::copyHeldMore() const
{
    return std::any_of(remote.begin(), remote.end(), [&](int64_t id) { return !holdsCard(local, id); });
}

bool SidesBefore::changedACardBothHeld(std::initializer_list<WalletView*> sidesAfter) const
{
    for (const int64_t id : local)
        if (holdsCard(remote, id) && std::any_of(sidesAfter.begin(), sidesAfter.end(),
                                                 [id](WalletView* side) { return side->willWriteCard(id); }))
            return true;
    return false;
}

bool holdsCardsOnlyHere(WalletView& side, WalletView& other, WalletView& base)
{
    const CardIndex& otherIndex = other.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : side.cardIndex())
        if (!otherIndex.count(id) && !baseIndex.count(id))
            return true;
    return false;
}
CardIds deletedThere(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    const CardIndex& remoteIndex = remote.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : local.cardIndex())
        if (!remoteIndex.count(id) && baseIndex.count(id))
            ids.push_back(id);
    return ids;
}
// The cards only the copy holds, neither the local wallet nor the base.
CardIds addedThere(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    const CardIndex& localIndex = local.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : remote.cardIndex())
        if (!localIndex.count(id) && !baseIndex.count(id))
            ids.push_back(id);
    return ids;
}
// Of these cards, those the lists the local wallet's newest write kept do not name: a card such a
// list names and a side holds apart is left out of a base rebuilt from it, and the merge keeps it as
// a change over the other side's deletion.
CardIds unlistedBy(const CopyMarks& local, CardIds ids)
{
    const auto listed = [&](int64_t id) {
        for (const std::optional<WriteDigests>* list : {&local.writeDigests(), &local.takenDigests()})
            if (*list && (*list)->digests().count(id))
                return true;
        return false;
    };
    ids.erase(std::remove_if(ids.begin(), ids.end(), listed), ids.end());
    return ids;
}
bool syncedSinceByLocalsWriter(const CopyMarks& local, const CopyMarks& copy)
{
    // The copy holds the wallet's newest state (a local wallet's own mark only as a later write
    // carried it there).
    const uint64_t newest = local.newest();
    if (newest == 0 || !copy.holds(newest))
        return false;
    for (const uint64_t writer : local.counts().writers()) {
        // That writer's last write here: the wallet's newest, or one it put in the wallet alone (a
        // computer's own link writes its location and wallet alike), which the copy holds only as
        // carried in by a later write from that wallet.
        const uint64_t mark = local.counts().markOf(writer);
        if (mark != newest && (mark == 0 || copy.contains(mark) || !copy.holds(mark) || countsName(copy, writer, mark)))
            continue;
        const uint64_t since = copy.counts().markOf(writer);
        if (since != 0 && since != mark && copy.contains(since) && !local.holds(since))
            return true;
    }
    return false;
}
bool holdsAnyOf(WalletView& merged, const CardIds& ids)
{
    const CardIndex& index = merged.cardIndex();
    return std::any_of(ids.begin(), ids.end(), [&](int64_t id) { return index.count(id) != 0; });
}
CardIds heldApartFromBase(WalletView& local, WalletView& remote, WalletView& base)
{
    CardIds ids;
    const CardIndex& remoteIndex = remote.cardIndex();
    const CardIndex& baseIndex = base.cardIndex();
    for (const auto& [id, info] : local.cardIndex())
        if (remoteIndex.count(id) && !baseIndex.count(id) && !sameStoredCard(local, remote, id))
            ids.push_back(id);
    return ids;
}
bool keptTwiceOf(const CardIds& sources, const CopyOrigins& copies, const CardIds& localBefore,
                 const CardIds& remoteBefore)
{
    for (const CopyOrigin& origin : copies.entries())
        if (holdsCard(sources, origin.sourceId) && !holdsCard(localBefore, origin.copyId) &&
            !holdsCard(remoteBefore, origin.copyId))
            return true;
    return false;
}
// The copy's conflict copies, new here, whose sources the base holds and the local wallet deleted since.
std::vector<std::pair<int64_t, std::wstring>> copiesOfDeletedHere(WalletView& local, WalletView& remote,
                                                                  WalletView& base)
{
    std::vector<std::pair<int64_t, std::wstring>> found;
    const CardIndex &here = local.cardIndex(), &there = remote.cardIndex(), &baseIndex = base.cardIndex();
    const CopyOrigins origins = remote.copyMarks().origins();
    for (const CopyOrigin& origin : origins.entries()) {
        const auto source = baseIndex.find(origin.sourceId);
        if (there.count(origin.copyId) && !here.count(origin.copyId) && !baseIndex.count(origin.copyId) &&
            source != baseIndex.end() && !here.count(origin.sourceId))
            found.emplace_back(origin.copyId, source->second.name);
    }
    return found;
}
// A conflict copy of a card deleted here, kept: that version of the card is back, as the copy is a
// card of its own (a union elsewhere kept it beside the version this wallet deleted). Told; whether any was.
bool tellCopiesOfDeletedKept(const std::vector<std::pair<int64_t, std::wstring>>& copiesOfDeletedHere,
                             WalletView& local, Log& log)
{
    bool kept = false;
    for (const auto& [copyId, sourceName] : copiesOfDeletedHere)
        if (const auto copy = local.cardIndex().find(copyId); copy != local.cardIndex().end()) {
            kept = true;
            log.logCopyOfDeletedKept(cardReference(copy->second.name, true).c_str(), cardReference(sourceName).c_str(),
                                     local.getDisplayName().c_str());
        }
    return kept;
}
// A card the wallet's computer deleted after the copy was made reads here as one never synced: the
// line that every change was kept once would not be true.
bool copiedWalletMayBringBackIn(const MergeWatch& watch, WalletView& local, bool keptTwice)
{
    return watch.copiedWalletSyncedSince &&
           (keptTwice || holdsAnyOf(local, watch.deletedHere) || holdsAnyOf(local, watch.deletedSinceCopied) ||
            holdsAnyOf(local, watch.addedBeforeCopied) || holdsAnyOf(local, watch.addedThereBeforeCopied));
}
void tellSetBackPastDeletion(const CardIds& back, WalletView& local, WalletView& remote, HeldLogLines& afterCommit)
{
    const CardIndex& index = local.cardIndex();
    for (const int64_t id : back)
        afterCommit.afterCommitOf({&local},
                                  [card = cardReference(index.at(id).name, true), wallet = local.getDisplayName(),
                                   location = remote.getLocationPath()](BaseLog& log) {
                                      log.logDeletedCardSetBack(card.c_str(), wallet.c_str(), location.c_str());
                                  });
}

MergeWatch watchMerge(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen,
                      const BaseStanding& standing)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    const Descent& descent = chosen.descent;
    const Ancestry ancestry = descent.ancestry;
    const std::optional<DescentEvidence>& evidence = opened.evidence;
    const CopyMarks &localMarks = opened.localMarks, &remoteMarks = standing.remoteMarks;
    const bool otherWallet = opened.otherWallet, localShown = opened.localShown;
    const bool localOlder = standing.localOlder, remoteOlder = standing.remoteOlder;
    MergeWatch watch;
    const bool againstBase =
        (ancestry == Ancestry::LastBase || ancestry == Ancestry::EarlierBase) && !localOlder && !remoteOlder;
    // A copy that holds just what the base holds has no write since to judge; nor one past a twin of this
    // link's own write, whose counts are of the copy that took the same state, not an older version's.
    const UncountedWrites uncounted = watch.uncounted =
        againstBase && !otherWallet && localShown && !descent.sharedWriter && !descent.copyAsLastLeft &&
                !descent.twinOfOwnWrite && evidence && !lastSync.wasCreated()
            ? writerUnchecked(evidence->writer, remoteMarks, localMarks, descent)
            : UncountedWrites::None;
    const bool unchecked = uncounted != UncountedWrites::None;
    watch.addsOwnCards = unchecked && holdsCardsOnlyHere(local, remote, lastSync);
    // A card only the copy holds can be one deleted here that a copied home still held.
    watch.takesCopysCards = uncounted == UncountedWrites::OlderVersion && holdsCardsOnlyHere(remote, local, lastSync) &&
                            copiedHomeMayHaveWritten(remoteMarks, localMarks, descent, evidence->writer);
    // Written under an id this computer left, or one taken in place of its own, the copy's new cards can
    // be its own, deleted here.
    watch.formerWriterAdds = againstBase && !otherWallet && localShown && !descent.sharedWriter && evidence &&
                             !lastSync.wasCreated() &&
                             (formerWriterWrote(remoteMarks, localMarks, descent, evidence->writer) ||
                              freshWriterWrote(remoteMarks, localMarks, descent)) &&
                             holdsCardsOnlyHere(remote, local, lastSync);
    watch.deletedByCopy = unchecked ? deletedThere(local, remote, lastSync) : CardIds();
    if (descent.newerStateNotKept || standing.sharedPastUnkept)
        watch.sidesBefore =
            SidesBefore{cardIdsOf(local.cardIndex()), cardIdsOf(remote.cardIndex()), cardIdsOf(lastSync.cardIndex())};
    // A base in force that lacks cards both sides hold apart, where no warning above covers them.
    const bool baseInForce = !(otherWallet || !localShown || standing.missedOurUpload || localOlder || remoteOlder) &&
                             !lastSync.wasCreated();
    if (baseInForce && !descent.sharedWriter && !descent.newerStateNotKept && !unchecked)
        watch.apartFromBase = heldApartFromBase(local, remote, lastSync);
    // A rebuilt write's card left out (no side holds it as the write left it) is no newer state's.
    if (descent.ancestry == Ancestry::RebuiltBase)
        std::erase_if(watch.apartFromBase,
                      [&](int64_t id) { return !descent.rebuilt || descent.rebuilt->digests().count(id); });
    if (!watch.apartFromBase.empty()) {
        watch.localIdsBefore = cardIdsOf(local.cardIndex());
        watch.remoteIdsBefore = cardIdsOf(remote.cardIndex());
    }
    watch.deletedHere = deletedHereHeldThere(local, remote, lastSync);
    if (!lastSync.wasCreated() && !otherWallet)
        watch.copiesOfDeletedHere = copiesOfDeletedHere(local, remote, lastSync);
    watch.pastChangedWrite = descent.baseReadChanged && !otherWallet && localShown && !localOlder && !remoteOlder;
    if (watch.pastChangedWrite) {
        watch.deletedPastChange = deletedThere(local, remote, lastSync);
        watch.addedPastChange = addedThere(local, remote, lastSync);
    }
    watch.copiedWalletSyncedSince = lastSync.wasCreated() && ancestry == Ancestry::RebuiltBase &&
                                    !descent.rebuiltFromTaken && !otherWallet &&
                                    syncedSinceByLocalsWriter(localMarks, remoteMarks);
    if (watch.copiedWalletSyncedSince) {
        watch.deletedSinceCopied = deletedThere(local, remote, lastSync);
        watch.addedBeforeCopied = addedThere(remote, local, lastSync);
        watch.addedThereBeforeCopied = unlistedBy(localMarks, addedThere(local, remote, lastSync));
    }
    if (!otherWallet)
        watch.copyOfThisWallet = watchCopyOfThisWallet(local, remote, lastSync, localMarks, remoteMarks,
                                                       {evidence ? evidence->writer : 0, lastSync.writerLeft()});
    watch.copiedElsewhere = !lastSync.wasCreated() && evidence && !otherWallet &&
                            copiedElsewhereSyncedSince(localMarks, remoteMarks, *evidence);
    if (watch.copiedElsewhere)
        watch.addedByCopyOfThis = addedThere(local, remote, lastSync);
    return watch;
}

namespace {

// The base is older than a state both sides hold: said where the merge kept a card twice, brought one
// back or changed one both held.
bool tellPastNewerState(MergingPair& pair, const Descent& descent, const SidesBefore& sidesBefore, bool keptTwice)
{
    WalletView &local = pair.local, &remote = pair.remote;
    const bool pastNewerState = descent.newerStateNotKept && (keptTwice || sidesBefore.broughtBack(local) ||
                                                              sidesBefore.changedACardBothHeld({&local, &remote}));
    if (pastNewerState && descent.ancestry == Ancestry::EarlierBase)
        pair.log.logEarlierBasePastNewerState(remote.getLocationPath().c_str());
    else if (pastNewerState && descent.ancestry == Ancestry::OtherLinkBase)
        pair.log.logOtherLinkBasePastNewerState(remote.getLocationPath().c_str());
    else if (pastNewerState)
        pair.log.logMergedPastNewerState(remote.getLocationPath().c_str());
    return pastNewerState;
}

// A first sync of files that share a past no record keeps (or a pair made by hand).
void tellFirstSyncSharedPast(MergingPair& pair, const BaseStanding& standing, const SidesBefore& sidesBefore,
                             bool keptTwice)
{
    WalletView &local = pair.local, &remote = pair.remote;
    if (standing.handMadePair ? keptTwice || sidesBefore.copyHeldMore() || sidesBefore.changedACardBothHeld({&local})
                              : standing.sharedPastUnkept && (keptTwice || sidesBefore.local != sidesBefore.remote ||
                                                              sidesBefore.changedACardBothHeld({&local, &remote})))
        pair.log.logFirstSyncSharedPast(remote.getLocationPath().c_str());
}

} // namespace

void judgeMerge(MergingPair& pair, const ChosenBase& chosen, const BaseStanding& standing, const MergeWatch& watch,
                const CopyOrigins& copies, bool keptTwice)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    Log& log = pair.log;
    const Descent& descent = chosen.descent;
    const Ancestry ancestry = descent.ancestry;
    const std::optional<SidesBefore>& sidesBefore = watch.sidesBefore;
    const UncountedWrites uncounted = watch.uncounted;
    const bool unchecked = uncounted != UncountedWrites::None;
    const bool addsOwnCards = watch.addsOwnCards, takesCopysCards = watch.takesCopysCards;
    tellSetBackPastDeletion(backInEarlierVersion(watch.deletedHere, local, pair.lastSync), local, remote,
                            pair.afterCommit);
    if (!watch.apartFromBase.empty() &&
        keptTwiceOf(watch.apartFromBase, copies, watch.localIdsBefore, watch.remoteIdsBefore))
        log.logMergedPastUnkeptState(remote.getLocationPath().c_str(), standing.copyChanged);
    const bool pastNewerState = tellPastNewerState(pair, descent, *sidesBefore, keptTwice);
    tellFirstSyncSharedPast(pair, standing, *sidesBefore, keptTwice);
    // A copied home may have deleted a card after it took this side's change of it, which keeps it.
    const bool keepsDeleted = holdsAnyOf(local, watch.deletedByCopy);
    // So may it have carried this computer's own earlier version of a card deleted here since, which the
    // earlier base reads as the copy's change and keeps.
    const bool keepsDeletedHere = unchecked && holdsAnyOf(local, watch.deletedHere);
    const bool uncheckedWarned =
        unchecked && (keptTwice || addsOwnCards || keepsDeleted || takesCopysCards || keepsDeletedHere);
    // Said once the merge shows whether every change was kept once.
    // Under a shared writer, deletions made here since the copy was made may not be applied: the
    // warning above says so instead. So too where a copied folder may have written out of sight.
    // Not where the state both had then is not the newest both hold: the warning above says so.
    // Nor where a change no sync recorded may be all the local wallet's card differs by.
    // A card the change added that this wallet took and deleted since is one only the copy holds.
    // So too a card this wallet deleted since the base that the copy changed: the deletion may have
    // been made on a file that held the copy's change.
    const bool pastChangedWrite =
        watch.pastChangedWrite && (keptTwice || holdsAnyOf(local, watch.deletedPastChange) ||
                                   holdsAnyOf(local, watch.addedPastChange) || holdsAnyOf(local, watch.deletedHere));
    const bool copyOfDeletedKept = tellCopiesOfDeletedKept(watch.copiesOfDeletedHere, local, log);
    const bool copyOfThisWallet =
        tellCopyOfThisWallet(watch.copyOfThisWallet, local, keptTwice, log, remote.getLocationPath().c_str());
    // Another wallet that held this one took its cards as added there: one can be a card deleted here.
    const bool copiedElsewhereWarned =
        watch.copiedElsewhere && (keptTwice || holdsAnyOf(local, watch.addedByCopyOfThis));
    const bool mayHoldCopiedPast = descent.sharedWriter || uncheckedWarned || watch.formerWriterAdds ||
                                   pastChangedWrite || copyOfDeletedKept || copyOfThisWallet || copiedElsewhereWarned;
    // A side older than the base's record dropped it: the union's warning says what was done.
    const bool baseDropped = standing.localOlder || standing.remoteOlder;
    const bool copiedWalletMayBringBack = copiedWalletMayBringBackIn(watch, local, keptTwice);
    if (descent.twinOfOwnWrite && !baseDropped && !mayHoldCopiedPast && !pastNewerState)
        log.logMergedAgainstTwinOfOwnWrite(remote.getLocationPath().c_str(), keptTwice);
    else if (ancestry == Ancestry::EarlierBase && !descent.twinOfOwnWrite && !baseDropped && !mayHoldCopiedPast &&
             !pastNewerState)
        log.logMergedAgainstEarlierBase(remote.getLocationPath().c_str(), keptTwice);
    if (ancestry == Ancestry::OtherLinkBase && !mayHoldCopiedPast && !pastNewerState)
        log.logMergedAgainstOtherLinkBase(remote.getLocationPath().c_str(), keptTwice);
    // With a record, of a write whose copy the service replaced: the copy before it is the base.
    if (ancestry == Ancestry::RebuiltBase && (descent.rebuiltFromTaken || descent.rebuiltFromCopysTaken) &&
        !pair.lastSync.wasCreated()) {
        if (!mayHoldCopiedPast && !pastNewerState)
            log.logMergedAgainstEarlierBase(remote.getLocationPath().c_str(), keptTwice);
    } else if (ancestry == Ancestry::RebuiltBase && descent.rebuiltFromTaken)
        log.logMergedAgainstUnrecordedRead(remote.getLocationPath().c_str(), keptTwice);
    else if (ancestry == Ancestry::RebuiltBase && (keptTwice || (!copiedWalletMayBringBack && !copyOfDeletedKept &&
                                                                 !copyOfThisWallet && !copiedElsewhereWarned))) {
        if (descent.rebuiltFromOtherLink)
            log.logMergedAgainstOtherLinkChangedWrite(remote.getLocationPath().c_str(), keptTwice);
        else if (descent.rebuiltFromCopysTaken)
            log.logMergedAgainstCopysTakenWrite(remote.getLocationPath().c_str(), keptTwice);
        else
            log.logMergedAgainstRebuiltWrite(remote.getLocationPath().c_str(), keptTwice, pair.lastSync.wasCreated());
    }
    if (uncheckedWarned)
        log.logWriterUnchecked(
            remote.getLocationPath().c_str(), keptTwice, addsOwnCards, keepsDeleted, takesCopysCards, keepsDeletedHere,
            uncounted == UncountedWrites::PastTheMarks || uncounted == UncountedWrites::MarksBegunSince);
    if (watch.formerWriterAdds)
        log.logFormerWriterAdded(remote.getLocationPath().c_str());
    if (pastChangedWrite)
        log.logMergedPastChangedWrite(remote.getLocationPath().c_str(), descent.linesReadChanged);
    if (copiedWalletMayBringBack)
        log.logCopiedWalletSyncedSince(remote.getLocationPath().c_str());
    if (copiedElsewhereWarned)
        log.logWalletCopiedElsewhereSyncedSince(remote.getLocationPath().c_str());
}

} // namespace Sync
