#include "sync/pair/MergeCommit.h"

#include "sync/pair/LocalAsTaken.h"

#include "sync/bases/OtherLinkState.h"
#include "sync/log/BaseQALog.h"
#include "sync/log/HeldLogLines.h"
#include "sync/log/Log.h"
#include "sync/log/SyncClock.h"
#include "sync/pair/BaseChoice.h"
#include "sync/pair/BaseStanding.h"
#include "sync/pair/CopyOfThisWallet.h"
#include "sync/pair/MergeOfSides.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergingPair.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/WalletFileCommit.h"

namespace Sync {

void recordRemote(LastSyncView& lastSync, WalletView& remoteSide, RemoteIdentity identity)
{
    identity.copyMark = remoteSide.copyMarks().newest();
    identity.copyTime = static_cast<int64_t>(syncNow());
    lastSync.recordRemote(identity);
}
CopyWrite copyWriteOfMerge(LastSyncView& lastSync, const CopyMarks& remoteMarks, const WriterCounts& baseCounts,
                           const DescentEvidence* heldByLocal, uint64_t sharedWriter)
{
    return lastSync.nextWrite(
        remoteMarks, heldByLocal ? baseCounts.joinedWith(heldByLocal->copyCounts.without(sharedWriter)) : baseCounts);
}
bool keptAsRead(WalletView& side, const CardIds& idsRead, const CategoryMap& categoriesRead)
{
    if (cardIdsOf(side.cardIndex()) != idsRead)
        return false;
    for (const int64_t id : idsRead)
        if (side.willWriteCard(id))
            return false;
    CategoryMap categories;
    side.getCategories(categories);
    return WalletFileCommit::categoryMapsEqual(categories, categoriesRead);
}
std::optional<WriteDigests> takenDigestsOf(const CopyMarks& marks, bool withoutMarks)
{
    if (withoutMarks || !marks.unchangedSinceNewest() || !marks.writeDigests() ||
        marks.writeDigests()->mark() != marks.newest())
        return std::nullopt;
    return marks.writeDigests();
}

namespace {

// A copy that is the local wallet's own newest write, whose very cards the wallet keeps, lists what
// the wallet's own list does: the list of the copy that write took in stays instead, the state both
// sides still share where a file-sync service replaces that write (a run stopped after it wrote both
// files, its record lost with the link). So too where a merge changes such a copy while no record
// says that write ever left this computer: on a first sync, or where the base is a stopped run's
// merge. A write a finished run recorded may have been read elsewhere: its own list then. None where
// that does not hold.
std::optional<WriteDigests> takenDigestsOfMerge(const CopyMarks& remote, const CopyMarks& local, uint64_t sameCardsAs,
                                                bool unrecordedWrite)
{
    if (remote.newest() == 0)
        return std::nullopt;
    // The wallet keeps the copy's very cards, which its own list then gives (`sameCardsAs`): the list
    // of the state its newest write took in stays, which another location's line may still share (a
    // first sync at a second location before the first's).
    if (sameCardsAs == remote.newest() && remote.newest() != local.newest() && local.takenDigests())
        return local.takenDigests();
    if (remote.newest() != local.newest() || (sameCardsAs != remote.newest() && !unrecordedWrite))
        return std::nullopt;
    return local.takenDigests();
}

// The copy's list of its newest write, where no writer without marks wrote it since.
std::optional<WriteDigests> newestWritesList(WalletView& remote, const CopyMarks& remoteMarks)
{
    if (remote.hasWritersWithoutMarks() || !remoteMarks.writeDigests() ||
        remoteMarks.writeDigests()->mark() != remoteMarks.newest())
        return std::nullopt;
    return remoteMarks.writeDigests();
}

// The local wallet's write: it takes the copy as read, and holds that copy's state from now on.
CopyWrite localWriteOfMerge(MergingPair& pair, const OpenedPair& opened, const BaseStanding& standing,
                            const MergedSides& merged, const CopyWrite& write)
{
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    const CopyMarks &localMarks = opened.localMarks, &remoteMarks = standing.remoteMarks;
    CopyWrite localWrite = lastSync.localWrite(localMarks, write.mark);
    localWrite.origins = merged.copies;
    // The local wallet takes the copy as read: it holds that copy's state from now on, and so every
    // earlier write the copy's marks show it descends from.
    localWrite.taken = remoteMarks.newest();
    localWrite.carried = remoteMarks.carriedWhenTaken();
    localWrite.alike = remoteMarks.alike();
    localWrite.fresh = remoteMarks.fresh().joinedWith(write.fresh);
    localWrite.lineReads = LineReads().joinedWith(remoteMarks.lineReads(), standing.lineRead);
    localWrite.unrecorded = write.unrecorded;
    localWrite.takenState = write.takenState;
    // Where the merge takes nothing into the copy as read, and no writer without marks changed it since
    // its newest write, the local wallet holds that write's very cards from now on.
    if (!standing.copyChanged && !standing.copyUnproven &&
        keptAsRead(remote, merged.remoteIdsRead, merged.remoteBefore))
        localWrite.sameCardsAs = remoteMarks.newest();
    localWrite.takenDigests = takenDigestsOfMerge(remoteMarks, localMarks, localWrite.sameCardsAs,
                                                  lastSync.wasCreated() || lastSync.tookStoppedMerge());
    if (!localWrite.takenDigests)
        localWrite.takenDigests = takenDigestsOf(remoteMarks, remote.hasWritersWithoutMarks());
    // A copy changed since its newest write without a mark (opened on its own): that write's list, a
    // state both files still descend from, as a one-way copy of such a file keeps it. A card the change
    // touched holds that write's record on neither side and is left out of a base rebuilt from it.
    if (!localWrite.takenDigests)
        localWrite.takenDigests = newestWritesList(remote, remoteMarks);
    // The changed copy's cards as read: the list above is of its newest write, whose record of a card the
    // change touched no side holds.
    if (standing.lineRead && !opened.otherWallet)
        localWrite.takenAsRead = standing.asRead;
    // A later write that keeps the list of that same changed copy (the wallet took only its own state
    // since) keeps its cards as read too: that read is still the newest state both hold.
    else if (const auto& asRead = localMarks.takenAsRead();
             asRead && !opened.otherWallet && localWrite.takenDigests && localMarks.takenDigests() &&
             localWrite.takenDigests->mark() == asRead->mark() && localMarks.takenDigests()->mark() == asRead->mark())
        localWrite.takenAsRead = asRead;
    // A merge that takes nothing into the local wallet (another folder's copy took its state) leaves it
    // holding the changed copy its newest write took in, as read: that write's two lists stay, still the
    // newest state the wallet shares with the folder it read.
    else if (const auto& asRead = localMarks.takenAsRead();
             asRead && !opened.otherWallet && localMarks.takenDigests() &&
             localMarks.takenDigests()->mark() == asRead->mark() &&
             keptAsRead(pair.local, merged.localIdsRead, merged.localBefore)) {
        localWrite.takenDigests = localMarks.takenDigests();
        localWrite.takenAsRead = asRead;
    }
    return localWrite;
}

} // namespace

MergeWrites markMergeWrites(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen,
                            const BaseStanding& standing, const MergedSides& merged)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    const Descent& descent = chosen.descent;
    const std::optional<DescentEvidence>& evidence = opened.evidence;
    const CopyMarks &localMarks = opened.localMarks, &remoteMarks = standing.remoteMarks;
    const bool otherWallet = opened.otherWallet, copyChanged = standing.copyChanged;
    MergeWrites writes;
    CopyWrite& write = writes.write;
    CopyWrite& localWrite = writes.localWrite;
    // One commit per file, the local wallet's first: a stop between them leaves both whole, and
    // the record below, kept only once the pair is, still names the wallet the copy was made with.
    // Both files take the write's mark: the copy whatever it held, so that a file put there from
    // elsewhere (or by a version that keeps none) can be shown to descend from it next time, and the
    // local wallet unless it is exactly as the last sync left it, so that a local wallet put back
    // from a backup or copied from elsewhere is known for what it is.
    const bool baseProven = !otherWallet && opened.localShown && !standing.missedOurUpload;
    const bool localHoldsEvidence = !otherWallet && evidence && evidence->knowsLocal &&
                                    evidence->localDescends(localMarks) && !remote.hasWritersWithoutMarks();
    write = copyWriteOfMerge(lastSync, remote.copyMarks(), baseProven ? descent.known : WriterCounts(),
                             localHoldsEvidence ? &*evidence : nullptr, descent.sharedWriter ? evidence->writer : 0);
    write.origins = merged.copies;
    // The copy holds what the local wallet holds from its other files from now on, and the local
    // wallet what the copy carries.
    write.carried = localMarks.carriedOnward();
    write.alike = localMarks.alike();
    // A writer id taken in place of a shared one is told to the computer that keeps the old one, by
    // every later write of either file.
    const FreshWriters fresh = localMarks.fresh().with(write.writer, lastSync.writerLeft());
    write.fresh = fresh;
    // Each file holds what the other's line read changed, and the copy read changed now.
    write.lineReads = LineReads().joinedWith(localMarks.lineReads(), standing.lineRead);
    write.unrecorded = unrecordedWalletsOf(localMarks, lastSync.wasCreated() && !otherWallet, write.writer);
    // The copy takes in the local wallet's state changed since its newest write: a copy of that wallet
    // in that state is one this file descends from.
    const bool baseInForce = baseProven && !standing.localOlder && !standing.remoteOlder;
    write.takenState = takenStateOfWrite(
        chosen.localAsRead, localMarks, write.mark,
        parentOfTakenState(descent, baseInForce, remoteMarks,
                           copyChanged || standing.copyUnproven || remote.hasWritersWithoutMarks(), write.mark));
    // A copy changed since its newest write takes a mark of its own, so that what descends from the
    // change is told from what descends from that write alone; so does one no count shows unchanged
    // (an older version's write) where the local wallet takes from it: what it took may be such a change.
    writes.unprovenMarked = standing.copyUnproven && !keptAsRead(local, merged.localIdsRead, merged.localBefore);
    writes.markRemoteAlone =
        (remote.copyMarks().empty() && !remote.hasWritersWithoutMarks()) || copyChanged || writes.unprovenMarked;
    // The copy keeps the list of the state it held as read, as the local wallet does (below: that of its
    // newest write where it changed since without a mark): where the other computer's wallet took that
    // state and its later writes reached no copy this one descends from (never uploaded, or its link's
    // record lost), it is the newest state both hold.
    write.takenDigests = takenDigestsOf(remoteMarks, remote.hasWritersWithoutMarks());
    if (!write.takenDigests)
        write.takenDigests = newestWritesList(remote, remoteMarks);
    remote.markNextCommit(write, writes.markRemoteAlone);
    writes.otherLinkState = otherLinkStateLocalHolds(lastSync, localMarks, local.getCommitCount());
    writes.localAsLeft = evidence && evidence->knowsLocal && localMarks.newest() == evidence->localMark &&
                         local.getCommitCount() == evidence->counts[0] && !descent.sharedWriter;
    localWrite = localWriteOfMerge(pair, opened, standing, merged, write);
    local.markNextCommit(localWrite, !writes.localAsLeft);
    return writes;
}

MergeResult commitMergedPair(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen,
                             const BaseStanding& standing, const MergedSides& merged, MergeWrites& writes)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    HeldLogLines& afterCommit = pair.afterCommit;
    Log& log = pair.log;
    BaseQALog& qaLog = pair.qaLog;
    const CopyMarks& localMarks = opened.localMarks;
    const bool otherWallet = opened.otherWallet, readNewCopy = standing.readNewCopy;
    const uint32_t* readCounts = standing.readCounts;
    CopyWrite& write = writes.write;
    const CopyWrite& localWrite = writes.localWrite;
    MergeResult result{false, false, false};
    if (!otherWallet) {
        local.keepStoredDigests();
        remote.keepStoredDigests();
    }
    // The merge is kept as a base before either wallet takes it (and the copy as read before it),
    // so that a stop after the location's commit leaves the state both then hold behind; the
    // evidence of the commits as they came follows in the base's last commit. With the local wallet
    // as the last sync left it and the copy the one it names, there is nothing new on either side:
    // a run with nothing to merge writes no base.
    if (readNewCopy)
        lastSync.commitReadCopy(readCounts[0], readCounts[1], localMarks.after(localWrite));
    if (!writes.localAsLeft || readNewCopy || standing.copyChanged || writes.unprovenMarked)
        lastSync.commitMerge(localMarks.after(localWrite), remote.copyMarks().after(write), readCounts[0],
                             readCounts[1]);
    afterCommit.beforeCommit();
    if (local.close(true)) {
        log.logWalletChangedBySync(local.getDisplayName().c_str());
        result.anyChanged = result.localChanged = true;
    }
    afterCommit.committed(local);
    // The merge took nothing into a local wallet that holds the other location's state card for
    // card: the copy's write holds that state too.
    if (!result.localChanged && writes.otherLinkState) {
        write.alike = write.alike.with(write.mark, writes.otherLinkState);
        remote.markNextCommit(write, writes.markRemoteAlone);
    }
    if (remote.close(true)) {
        log.logWalletChangedBySync(remote.getDisplayName().c_str());
        result.anyChanged = result.remoteChanged = true;
    }
    afterCommit.committed(remote);
    const bool wroteRemote = result.remoteChanged || remote.wroteFile();
    if (readNewCopy)
        lastSync.keepReadCopy(wroteRemote);
    qaLog.logFinalCommitCounts(local.getCommitCount(), remote.getCommitCount());
    lastSync.noteCopy(remote.copyMarks(), wroteRemote);
    lastSync.noteLocal(local.copyMarks());
    if (!otherWallet)
        lastSync.noteDigests(digestsAfterSync(local, remote, chosen.resaved, chosen.recordedDigests));
    lastSync.setCommitCounts(local.getCommitCount(), remote.getCommitCount());
    lastSync.close(true);
    recordRemote(lastSync, remote, merged.remoteIdentity);
    return result;
}

} // namespace Sync
