#include "sync/pair/OneWayCopy.h"

#include "sync/bases/OtherLinkState.h"
#include "sync/descent/StoredDigests.h"
#include "sync/log/BaseQALog.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncStringKeys.h"
#include "sync/pair/CopyOfThisWallet.h"
#include "sync/pair/MergeCommit.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergingPair.h"
#include "sync/passwords/PasswordList.h"
#include "sync/views/LastSyncView.h"
#include "sync/views/RemoteIdentity.h"
#include "sync/views/WalletSoundness.h"
#include "walletcrypto/Cryptor.h"

#include <algorithm>
#include <optional>

namespace Sync {

namespace {

// A location's file not shown to hold just what its newest write left: a writer that adds no mark
// changed it since, or that write kept no commit count (an older version's) and nothing shows it did
// not.
bool cardsUnprovenByNewestWrite(WalletView& location)
{
    const CopyMarks& marks = location.copyMarks();
    return !marks.empty() && !marks.unchangedSinceNewest() && !location.hasWritersWithoutMarks();
}

// A link copies one wallet over itself: where its record names another wallet at either end than the
// one there now (the linked one renamed, moved or replaced since its last run), the copy would write
// one wallet over another. A file the copy makes where none was writes over nothing.
void refuseAnotherWallet(WalletView& source, WalletView& destination, LastSyncView& lastSync, bool localIsSource,
                         bool destinationExisted)
{
    const std::optional<RemoteIdentity> recorded = lastSync.recordedRemote();
    if (!destinationExisted || !recorded || lastSync.wasCreated())
        return;
    WalletView& local = localIsSource ? source : destination;
    WalletView& remote = localIsSource ? destination : source;
    if (!isSameWallet(recorded, RemoteIdentity::of(remote), local, lastSync, false, remote))
        throw SyncException(IDS_SYNCEXCEPTION_ONEWAYOTHERWALLET, remote.getMessageName().c_str(),
                            local.getDisplayName().c_str());
    if (!isSameLocalWallet(recorded, local, lastSync, false, holdsLastWrite(lastSync, local)))
        throw SyncException(IDS_SYNCEXCEPTION_ONEWAYOTHERWALLET, local.getDisplayName().c_str(),
                            remote.getMessageName().c_str());
}

// Opens both sides and the last-sync copy, refusing a damaged source for a local wallet; whether the
// source takes the copy's mark, or nothing when the run was cancelled on the way.
std::optional<bool> openForCopy(WalletView& source, WalletView& destination, LastSyncView& lastSync,
                                const std::atomic<bool>* cancelFlag, bool localIsSource)
{
    if (runCancelled(cancelFlag))
        return std::nullopt;
    // A local wallet is shown to descend from this copy only by its mark: one put back from a
    // backup taken before it is then known for what it is.
    bool markSource = localIsSource ? openMarkableSource(source) : false;
    if (!localIsSource) {
        source.open(kOpenSource);
        // Such a file takes a mark of this write, so that the wallet made from it is named by a write
        // that holds what it took: named by the file's newest write, a later copy of that write's
        // line, which never held a change made since, would read as undoing it.
        if (cardsUnprovenByNewestWrite(source)) {
            source.close(false);
            markSource = openMarkableSource(source);
        }
    }
    if (runCancelled(cancelFlag))
        return std::nullopt;
    // What replaces the local wallet must be sound; a damaged local copy is the user's own.
    if (!localIsSource) {
        refuseDamagedWallet(source, false, nullptr);
        const std::unique_ptr<DBWallet::Cryptor> key = keyForChecks(source, destination);
        refuseDamagedWallet(source, true, key.get());
        if (runCancelled(cancelFlag))
            return std::nullopt;
    }
    destination.setTargetVersion(source.getDatabaseVersion());
    const bool destinationExisted = destination.exists();
    destination.open(kOpenDestination);
    if (runCancelled(cancelFlag))
        return std::nullopt;
    if (source.getKeyType() != destination.getKeyType()) {
        SettingsRecord settings{};
        source.getSettings(settings);
        PasswordList candidates;
        if (!source.unlock(&candidates) || !destination.unlock(&candidates))
            throw SyncException(IDS_SYNCEXCEPTION_DIFFERENTENCRYPTIONKEYTYPES);
        destination.changePassword(source.getPassword(), settings);
    }
    lastSync.setTargetVersion(std::min(source.getDatabaseVersion(), destination.getDatabaseVersion()));
    lastSync.open(kOpenDestination);
    refuseAnotherWallet(source, destination, lastSync, localIsSource, destinationExisted);
    return markSource;
}

// Copies categories, cards, settings and key ring; false when the run was cancelled on the way.
bool copyContents(WalletView& source, WalletView& destination, LastSyncView& lastSync,
                  const std::atomic<bool>* cancelFlag)
{
    CategoryMap categories;
    source.getCategories(categories);
    destination.setCategories(categories);
    lastSync.setCategories(categories);

    for (const auto& [id, info] : source.cardIndex()) {
        if (runCancelled(cancelFlag))
            return false;
        BufferedCard card;
        source.getCard(id, card);
        destination.addCard(card);
        lastSync.addCard(card);
    }
    if (runCancelled(cancelFlag))
        return false;
    SettingsRecord settings{};
    source.getSettings(settings);
    destination.setSettings(settings);
    lastSync.setSettings(settings);
    if (source.usesKeyRing()) {
        const KeyRing ring = source.getKeyRing();
        if (destination.usesKeyRing())
            destination.replaceKeyRing(ring);
        if (lastSync.usesKeyRing())
            lastSync.replaceKeyRing(ring);
    }
    if (runCancelled(cancelFlag))
        return false;
    return true;
}

// The destination's write: it is written whole, descends from the source, not from what it held, and
// its conflict copies are the source's.
CopyWrite destinationWriteOf(WalletView& source, WalletView& destination, LastSyncView& lastSync,
                             const CopyWrite& write, bool localIsSource, bool markLocation,
                             const std::optional<LineReads::Read>& lineRead)
{
    const CopyMarks& sourceRead = source.copyMarks();
    CopyWrite destinationWrite = localIsSource ? write : lastSync.localWrite(destination.copyMarks(), write.mark);
    destinationWrite.origins = source.copyMarks().origins();
    if (!localIsSource)
        destinationWrite.taken = source.copyMarks().newest();
    // A local wallet made from a copy shown to hold just what its newest write left holds that write's
    // very cards (a write that kept no commit count shows nothing).
    if (!localIsSource && source.copyMarks().unchangedSinceNewest() && !source.hasWritersWithoutMarks())
        destinationWrite.sameCardsAs = source.copyMarks().newest();
    // Of a file changed since its newest write, that write's list, as its record keeps it too: where
    // the record is lost (the link removed and added again), a later copy of that write's line is
    // still merged against its cards, not as a union that keeps every card changed here twice.
    if (!localIsSource)
        destinationWrite.takenDigests =
            markLocation ? sourceRead.writeDigests() : takenDigestsOf(sourceRead, source.hasWritersWithoutMarks());
    // A copy at the location written over no longer holds what other computers synced into it: its
    // old marks would prove to them a descent that took their cards as deleted.
    destinationWrite.replaces = localIsSource;
    if (localIsSource)
        destinationWrite.unrecorded = unrecordedWalletsOf(source.copyMarks(), lastSync.wasCreated(), write.writer);
    // The destination holds every state the source's marks show, its own and those it carries.
    destinationWrite.carried =
        localIsSource ? source.copyMarks().carriedOnward() : source.copyMarks().carriedWhenTaken();
    destinationWrite.alike = source.copyMarks().alike();
    destinationWrite.fresh = source.copyMarks().fresh();
    // Written whole, the destination holds the changes the source's line read, and the one read now.
    destinationWrite.lineReads = LineReads().joinedWith(sourceRead.lineReads(), lineRead);
    destinationWrite.lineReadsWhole = true;
    // A local wallet that holds the other location's state card for card, written whole here: the
    // destination holds that state too.
    if (localIsSource)
        if (const uint64_t otherLinkState =
                otherLinkStateLocalHolds(lastSync, source.copyMarks(), source.getCommitCount()))
            destinationWrite.alike = destinationWrite.alike.with(write.mark, otherLinkState);
    return destinationWrite;
}

// Records the pair as both files were committed: their digests, marks, counts and identities.
void recordCopiedPair(WalletView& localSide, WalletView& remoteSide, LastSyncView& lastSync, BaseQALog& qaLog,
                      bool remoteMarked, bool localShows)
{
    lastSync.noteDigests(StoredDigests::ofSides(localSide.storedDigests(), remoteSide.storedDigests()));
    lastSync.noteCopy(remoteSide.copyMarks(), remoteMarked);
    // A local wallet that took no mark shows nothing.
    lastSync.noteLocal(localShows ? localSide.copyMarks() : CopyMarks());
    const uint32_t localCount = localSide.getCommitCount();
    const uint32_t remoteCount = remoteSide.getCommitCount();
    qaLog.logFinalCommitCounts(localCount, remoteCount);
    lastSync.setCommitCounts(localCount, remoteCount);
    lastSync.close(true);
    RemoteIdentity identity = RemoteIdentity::of(remoteSide);
    identity.noteLocal(localSide);
    recordRemote(lastSync, remoteSide, identity);
}

// Marks and commits both files and the last-sync copy, and records the pair. The local wallet takes
// the same mark first, unless it is exactly as the last sync left it.
void commitCopy(WalletView& source, WalletView& destination, LastSyncView& lastSync, BaseQALog& qaLog,
                bool localIsSource, bool markSource)
{
    const bool markLocal = localIsSource && markSource;
    const bool markLocation = !localIsSource && markSource;
    const CopyMarks sourceRead = source.copyMarks();
    const CopyWrite write = lastSync.nextWrite(markLocation ? sourceRead : destination.copyMarks(), {});
    // The file's cards as read, where it changed since its newest write: both files' writes list that read.
    const std::optional<WriteDigests> asRead =
        markLocation && sourceRead.writeDigests() ? LastSyncView::cardsAsRead(source, sourceRead.writeDigests()->mark())
                                                  : std::nullopt;
    const std::optional<LineReads::Read> lineRead = asRead ? LineReads::of(asRead->mark(), *asRead) : std::nullopt;
    const CopyWrite destinationWrite =
        destinationWriteOf(source, destination, lastSync, write, localIsSource, markLocation, lineRead);
    destination.markNextCommit(destinationWrite, false);
    const std::optional<DescentEvidence> evidence = lastSync.descentEvidence();
    const bool localAsLeft = localIsSource && evidence && evidence->knowsLocal &&
                             source.copyMarks().newest() == evidence->localMark &&
                             source.getCommitCount() == evidence->counts[0];
    if (markLocal) {
        CopyWrite localWrite = lastSync.localWrite(source.copyMarks(), write.mark);
        localWrite.origins = destinationWrite.origins;
        localWrite.unrecorded = destinationWrite.unrecorded;
        source.markNextCommit(localWrite, !localAsLeft);
    }
    // A location's file not proven to be its newest write: the same mark on it. The local wallet holds
    // that write's mark but perhaps not its cards, which its record keeps, where the write listed
    // them, for a later copy of its line.
    CopyWrite locationWrite = write;
    if (markLocation) {
        locationWrite.origins = sourceRead.origins();
        locationWrite.lineReads = LineReads().joinedWith({}, lineRead);
        source.markNextCommit(locationWrite, true);
        if (sourceRead.writeDigests())
            lastSync.noteChangedWrite(*sourceRead.writeDigests(), asRead);
    }
    source.keepStoredDigests();
    destination.keepStoredDigests();
    // The local wallet made from the copy: the state it is made from is kept as a base before the
    // wallet takes it, so that a stop right after leaves the next run a base to merge against.
    if (!localIsSource)
        lastSync.commitMerge(destination.copyMarks().after(destinationWrite),
                             markLocation ? sourceRead.after(locationWrite) : sourceRead, destination.getCommitCount(),
                             source.getCommitCount(), markLocation);
    // The local wallet first, as in a merge: a stop before the location's commit leaves a wallet
    // that holds the location's file as it is. But a location's file that takes the mark goes first:
    // a wallet made from it before it was marked holds a state no file names, which a later upload
    // of it, taken by another computer, never shows it descends from; a stop after the file's commit
    // leaves a file that holds just what its new mark says, which the next run copies again.
    if (localIsSource)
        source.close(markLocal);
    if (markLocation)
        source.close(true);
    destination.close(true);
    if (!localIsSource && !markLocation)
        source.close(false);
    recordCopiedPair(localIsSource ? source : destination, localIsSource ? destination : source, lastSync, qaLog,
                     localIsSource || markLocation, !localIsSource || markLocal || localAsLeft);
}

} // namespace

bool openMarkableSource(WalletView& source)
{
    try {
        source.open(kOpenReadWrite);
        return true;
    } catch (const CancelledSyncException&) {
        throw;
    } catch (const SyncException&) {
        source.close(false);
    }
    source.open(kOpenSource);
    return false;
}

void copyWalletOneWay(WalletView& source, WalletView& destination, LastSyncView& lastSync, BaseQALog& qaLog,
                      const std::atomic<bool>* cancelFlag, bool localIsSource)
{
    const std::optional<bool> markSource = openForCopy(source, destination, lastSync, cancelFlag, localIsSource);
    if (!markSource || !copyContents(source, destination, lastSync, cancelFlag))
        return;
    commitCopy(source, destination, lastSync, qaLog, localIsSource, *markSource);
}

} // namespace Sync
