#pragma once
#include "sync/descent/WriteDigests.h"
#include "sync/descent/WriterCounts.h"

#include <optional>
#include <string>

namespace Sync {

class CopyMarks;
class LastSyncView;
class WalletView;

// Which base a pair's copy at the location is merged against: the last-sync copy, one of the bases
// before it (kept beside it as "<wallet>.lastsync.previous", ".previous.2" …, each shown by the
// evidence committed inside it), or the copy itself. A base serves only when both sides are shown
// to descend from it and no write of this link made after it reached both (then it is not the
// latest state both had: the sync data folder put back from a backup, say).
enum class Ancestry {
    // The last-sync copy is the copy's ancestor (or was made by this very sync).
    LastBase,
    // A copy that descends from a kept earlier base but not from the last (another replica of a
    // file-sync service kept in place of this computer's last upload) is merged three ways against
    // the newest such base, their common ancestor.
    EarlierBase,
    // The copy is a write this computer's local wallet took too, and no kept base names it: the copy
    // as it is is the state both had.
    CopyIsBase,
    // As CopyIsBase, but a writer that adds no mark changed the copy since that write (the file
    // opened on its own, another version, another tool), or no record of this link is kept, while the
    // local wallet holds just what the write of its newest mark, which the copy descends from, left in
    // it: the local wallet as it is is the state both had.
    LocalIsBase,
    // The newest state both sides hold is one of another link's file that a computer syncing both
    // carried into this one (CarriedMarks): the copy is merged three ways against this computer's
    // base of that link, kept at `earlierPath`.
    OtherLinkBase,
    // The newest state both sides hold is a write whose file a writer that adds no mark had changed
    // when this computer read it, so no kept base is that write's state; the digests that write kept
    // of its cards were recorded then (`rebuilt`): the base is that write's cards, each taken from the
    // side that still holds its very record. So too with no record of the link, where the copy descends
    // from the local wallet's newest write, changed here since, which kept its cards' digests.
    RebuiltBase,
    // The last-sync copy has evidence, and the copy descends from no base that serves.
    NotShown,
    // The last-sync copy has no evidence (made by an older version, or its evidence unreadable) and
    // no earlier base shows anything either; or there is no record, yet the copy holds a write the
    // local wallet took (the sync data folder lost) and was written over since.
    NoEvidence,
};

struct Descent {
    Ancestry ancestry = Ancestry::NotShown;
    // The counts of the base the copy descends from (none when it descends from none).
    WriterCounts known;
    // The newest mark of that base.
    uint64_t knownMark = 0;
    // Another computer wrote the copy under this link's writer id; this one writes under a new one.
    bool sharedWriter = false;
    // The base is the kept base of this link's write whose taken state a write of the copy's line took
    // too, from the same copy (againstTwinOfOwnWrite).
    bool twinOfOwnWrite = false;
    // The last-sync copy is older than a write of this link that both sides hold.
    bool staleBase = false;
    // A first sync whose copy and local wallet share a state (carried from another location) that
    // no kept base is: its union brings back what either side deleted since.
    bool stateNotKept = false;
    // Merged against the last-sync copy, a kept earlier base or another link's base, yet both sides
    // hold a newer state, one of them only as carried from another location: a card that state
    // changed is changed on both sides against that base.
    bool newerStateNotKept = false;
    // The base is the last-sync copy's state, which the copy holds only as carried from the wallet
    // that wrote it (a file put back from before that state, written over by a wallet that held it):
    // the base's mark is none of the copy's own.
    bool baseCarried = false;
    // LastBase or EarlierBase: this computer read the base's write changed since by a writer that adds
    // no mark and took that change, here or at another location; nothing tells whether the copy's line
    // held it.
    bool baseReadChanged = false;
    // Set with it where only both sides' lines list the same read of the base's write changed
    // (`bothLinesReadChanged`): this computer itself never read it so.
    bool linesReadChanged = false;
    // A kept base whose write only the copy's line lists as read changed: the local wallet's line may
    // have taken that change through a write that kept no list (an older version's).
    bool copysLineReadChanged = false;
    // NoEvidence on a first sync, or a last-sync copy older than both sides, because the copy's write
    // that the local wallet took is one of another location's file (one file copied from the other),
    // not because a record was lost or put back.
    bool otherLocationsWrite = false;
    // NotShown, only because the copy holds more writes since the last sync than its record of them
    // reaches back through.
    bool pastItsRecord = false;
    // LastBase though the copy does not descend from it by its marks: it holds just what the last sync
    // left there (a replica put back as it was before a write of this computer's that only marked it),
    // or its line read a state with those very cards.
    bool copyAsLastLeft = false;
    // The kept earlier base the copy descends from (EarlierBase), or the other link's (OtherLinkBase).
    std::wstring earlierPath;
    // EarlierBase: another kept base that serves, which neither holds the state of `earlierPath` nor
    // is held by it (both sides hold the merge of the two, which no sync kept), and the newest kept
    // base both hold; empty where there is none.
    std::wstring apartPath, commonPath;
    // RebuiltBase: the digests of the cards of the write both sides hold; `rebuiltFromTaken` where
    // they are those of the copy the local wallet's newest write took in, not of that write.
    std::optional<WriteDigests> rebuilt;
    bool rebuiltFromTaken = false;
    // RebuiltBase: they are the copy's list of the newest write both hold (copysListOfShared).
    bool rebuiltFromCopysTaken = false;
    // RebuiltBase: `rebuilt` is the copy's own list of that write, of the records the folder held.
    bool rebuiltAsFolderHeld = false;
    // With it, the local wallet's own list of a write holding that state's very cards, of the records
    // the local wallet held (a card with files is a record of its own in each file): the local side's
    // cards are judged by it.
    std::optional<WriteDigests> rebuiltLocal;
    // The write of the base (RebuiltBase, LastBase, EarlierBase) whose file this link's merge read
    // changed by a writer that adds no mark, and its cards as read, where both were kept; for
    // OtherLinkBase and a RebuiltBase this link's record does not name, the record of another link
    // whose merge (or one-way copy) read that write so.
    std::optional<WriteDigests> changedWrite, changedRead;
    // The copy's line lists that very read (LineReads): it held the change before any later change
    // of its own, so every card as read is the base's.
    bool lineHeldRead = false;
    // RebuiltBase: `rebuilt` is a write at another location, recorded by that link's merge.
    bool rebuiltFromOtherLink = false;
};

// Judges the remote's marks against the evidence of the kept bases; `lastSync` is open, `local` are
// the local wallet's marks.
Descent findAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local);

} // namespace Sync
