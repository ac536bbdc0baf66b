#include "sync/pair/BaseStanding.h"

#include "sync/log/Log.h"
#include "sync/pair/BaseChoice.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergingPair.h"
#include "sync/views/LastSyncView.h"

namespace Sync {

bool shareACard(WalletView& local, WalletView& remote)
{
    const CardIndex& localCards = local.cardIndex();
    for (const auto& [id, info] : remote.cardIndex())
        if (localCards.count(id))
            return true;
    return false;
}

// A data key is made with its wallet: one both sides hold is a past they share, even where one side
// has deleted every card since (a wallet copied before its first sync and emptied there).
bool madeWithOneKey(WalletView& local, WalletView& remote)
{
    return local.getKeyType() == kKeyTypeKeyRing && remote.getKeyType() == kKeyTypeKeyRing && local.getKeyId() != 0 &&
           local.getKeyId() == remote.getKeyId();
}

bool writtenBySync(WalletView& local, WalletView& remote)
{
    for (WalletView* side : {&local, &remote}) {
        const CopyMarks marks = side->copyMarks();
        if (!marks.empty() || !marks.counts().empty())
            return true;
    }
    return false;
}

namespace {

// The copy holds a write, or a change without a mark, since the copy the record names: what a lost
// sync took from it may read as its change again.
bool copyMovedOnSince(const CopyMarks& copy, const DescentEvidence& evidence)
{
    return copy.newest() != evidence.copyMark || copy.changedSinceNewest();
}

} // namespace

bool tellStandingOfBase(MergingPair& pair, const OpenedPair& opened, const Descent& descent,
                        const BaseStanding& standing)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    Log& log = pair.log;
    const std::optional<DescentEvidence>& evidence = opened.evidence;
    const std::optional<int64_t>& stoppedWriteLost = opened.stoppedWriteLost;
    const bool localShown = opened.localShown, localOlder = standing.localOlder, remoteOlder = standing.remoteOlder;
    const bool missedOurUpload = standing.missedOurUpload;
    const CopyMarks& localMarks = opened.localMarks;
    const Ancestry ancestry = descent.ancestry;
    if (opened.otherWallet)
        pair.afterCommit.afterCommitOf({&local, &remote},
                                       [remoteName = remote.getMessageName(), localName = local.getDisplayName(),
                                        keeper = opened.keeper](BaseLog& out) {
                                           if (keeper == Keeper::Remote)
                                               out.logReplacedWalletMerged(localName.c_str(), remoteName.c_str());
                                           else
                                               out.logDifferentWalletMerged(remoteName.c_str(), localName.c_str());
                                       });
    else if (!localShown && localOlder)
        log.logFileIsOlderThanLastSync(local.getDisplayName().c_str());
    else if (!localShown && !stoppedWriteLost && evidence->localPastItsRecord(localMarks))
        log.logLocalPastItsRecord(local.getDisplayName().c_str(), remote.getLocationPath().c_str(), evidence->time);
    else if (!localShown && !stoppedWriteLost && !evidence->knowsLocal)
        log.logLocalNotMarked(local.getDisplayName().c_str(), remote.getLocationPath().c_str(), evidence->time);
    else if (!localShown)
        log.logLocalNotDescended(local.getDisplayName().c_str(), remote.getLocationPath().c_str(),
                                 stoppedWriteLost.value_or(evidence->time));
    else if (ancestry == Ancestry::NoEvidence && descent.otherLocationsWrite)
        log.logCopySharesOtherLocationsWrites(remote.getLocationPath().c_str());
    else if (ancestry == Ancestry::NoEvidence)
        log.logDescentNotRecorded(remote.getLocationPath().c_str());
    else if (missedOurUpload && descent.staleBase && descent.otherLocationsWrite)
        log.logCopySharesOtherLocationsWrites(remote.getLocationPath().c_str());
    else if (missedOurUpload && descent.staleBase && pair.lastSync.foundStoppedMerge())
        log.logBaseOlderThanSidesOrStop(local.getDisplayName().c_str(), remote.getLocationPath().c_str());
    else if (missedOurUpload && descent.staleBase)
        log.logBaseOlderThanSides(local.getDisplayName().c_str(), remote.getLocationPath().c_str());
    else if (missedOurUpload && descent.pastItsRecord)
        log.logCopyPastItsRecord(remote.getLocationPath().c_str(), evidence->time);
    else if (missedOurUpload && evidence->wroteCopy)
        log.logCopyMissedOurUpload(remote.getLocationPath().c_str(), evidence->time);
    else if (missedOurUpload)
        log.logCopyMissedWhatWeRead(remote.getLocationPath().c_str(), evidence->time);
    else if (localOlder || remoteOlder)
        log.logFileIsOlderThanLastSync((localOlder ? local : remote).getDisplayName().c_str());
    else if ((ancestry == Ancestry::LastBase || ancestry == Ancestry::EarlierBase) && evidence &&
             copyMovedOnSince(remote.copyMarks(), *evidence) &&
             evidence->localSyncUnseenBy(localMarks, remote.copyMarks()))
        log.logRecordOlderThanLocal(local.getDisplayName().c_str(), remote.getLocationPath().c_str(), evidence->time);
    else if (ancestry == Ancestry::LastBase && pair.lastSync.wasCreated() &&
             (descent.stateNotKept || shareACard(local, remote) || madeWithOneKey(local, remote)))
        return true;
    return false;
}

BaseStanding weighBase(MergingPair& pair, const OpenedPair& opened, const ChosenBase& chosen)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    const Descent& descent = chosen.descent;
    const Ancestry ancestry = descent.ancestry;
    const bool otherWallet = opened.otherWallet, localShown = opened.localShown;
    BaseStanding standing;
    // A side restored from an older file, a local wallet that does not hold what the last sync left
    // in it, a copy that never saw this computer's last upload there (another replica of a
    // file-sync service, kept in its place), or another wallet merged at the user's word: without a
    // base every record counts as new on both sides, so nothing made here since is taken as deleted
    // or changed back.
    // The counts stored with a base older than what both sides hold say nothing of the sides.
    // Nor those of another link's base, which are of the other location's file.
    const bool countsApply = ancestry != Ancestry::CopyIsBase && ancestry != Ancestry::LocalIsBase &&
                             ancestry != Ancestry::OtherLinkBase && ancestry != Ancestry::RebuiltBase &&
                             !descent.staleBase;
    const bool localOlder =
        countsApply && static_cast<int32_t>(local.getCommitCount()) < static_cast<int32_t>(chosen.storedLocal);
    // A copy that holds just what the last sync left there is that state, whatever its count.
    const bool remoteOlder = countsApply && !descent.copyAsLastLeft &&
                             static_cast<int32_t>(remote.getCommitCount()) < static_cast<int32_t>(chosen.storedRemote);
    const bool missedOurUpload = ancestry == Ancestry::NotShown || ancestry == Ancestry::NoEvidence;
    standing.localOlder = localOlder;
    standing.remoteOlder = remoteOlder;
    standing.missedOurUpload = missedOurUpload;
    // Told once the merge shows that the sides differed.
    standing.sharedPastUnkept = tellStandingOfBase(pair, opened, descent, standing);
    // Copies made by hand share no past but the copy: only what the union took into this wallet can
    // be a change of this wallet's undone (what only this wallet holds is its own since).
    standing.handMadePair = standing.sharedPastUnkept && !writtenBySync(local, remote);
    // A union says already that deletions are back; a merge against a base does not know that the
    // copy's "new" cards and changes may be this computer's own past, carried by a copied home.
    if (!otherWallet && localShown && !missedOurUpload && descent.sharedWriter)
        pair.log.logWriterShared(remote.getLocationPath().c_str());
    // Which password both had then still tells which side changed it since.
    standing.agreedPasswordKey =
        missedOurUpload || !localShown ? lastSync.getPasswordKeyId() : chosen.rebuiltPasswordKey;
    // A copy another computer wrote since this one last saw the location: should this run write
    // over it, that computer's next upload builds on the copy as read here, not on what is written.
    standing.remoteMarks = remote.copyMarks();
    const CopyMarks& remoteMarks = standing.remoteMarks;
    standing.readCounts[0] = local.getCommitCount();
    standing.readCounts[1] = remote.getCommitCount();
    const std::optional<DescentEvidence>& evidence = opened.evidence;
    standing.readNewCopy =
        !otherWallet && !remoteMarks.empty() && !remote.hasWritersWithoutMarks() &&
        (!evidence || evidence->copyMark != remoteMarks.newest() || !(evidence->copyCounts == remoteMarks.counts()));
    if (otherWallet || !localShown || missedOurUpload || localOlder || remoteOlder)
        lastSync.dropBase(!otherWallet && localShown && !localOlder && !descent.staleBase);
    // A copy changed since its newest write by a writer that adds no mark is not that write's state:
    // kept as it, the next copy of that write's line, which never held the change, would read as
    // having undone it.
    standing.copyChanged = remoteMarks.changedSinceNewest() && !remote.hasWritersWithoutMarks();
    standing.copyUnproven = remoteMarks.newest() != 0 && !remoteMarks.committedAt() && !remote.hasWritersWithoutMarks();
    if (standing.readNewCopy && !standing.copyChanged && !standing.copyUnproven)
        lastSync.takeReadCopy(remote);
    // The local wallet takes that write's mark but not its cards: what the write held is kept by its
    // record, for a later copy of its line that never held the change.
    if (standing.copyChanged && remoteMarks.writeDigests() && !otherWallet) {
        std::optional<WriteDigests> asRead = LastSyncView::cardsAsRead(remote, remoteMarks.writeDigests()->mark());
        if (asRead)
            standing.lineRead = LineReads::of(asRead->mark(), *asRead);
        standing.asRead = asRead;
        lastSync.noteChangedWrite(*remoteMarks.writeDigests(), std::move(asRead));
    }
    return standing;
}

} // namespace Sync
