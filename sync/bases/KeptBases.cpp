#include "sync/bases/KeptBases.h"

#include "sync/descent/LineReads.h"
#include "sync/views/LastSyncView.h"

#include <algorithm>
#include <vector>

namespace Sync {

namespace {

struct KeptBase {
    std::wstring path;
    DescentEvidence evidence;
};

// The state `pair` says holds the very cards of the one marked `mark`; 0 when it names not that one.
uint64_t alikeIn(const AlikeStates::Pair& pair, uint64_t mark)
{
    return pair.state == mark ? pair.alike : pair.alike == mark ? pair.state : 0;
}

// The newest state both sides hold, by the local wallet's order (the copy's own marks cannot
// order a state carried in from another file): 0 when the local wallet holds none the copy holds.
// A state the local wallet took whose very cards a write of another file holds (a computer at two
// locations wrote one file from a wallet holding the other's state unchanged) stands for that
// state too, where the local wallet took it: the carried marks, kept apart, cannot say when.
uint64_t newestHeldByBoth(const CopyMarks& copy, const CopyMarks& local)
{
    for (const std::vector<uint64_t>* marks : {&local.marks(), &local.carried().marks()})
        for (const uint64_t mark : *marks) {
            if (copy.holds(mark))
                return mark;
            for (const AlikeStates::Pair& pair : local.alike().pairs()) {
                const uint64_t alike = alikeIn(pair, mark);
                if (alike && copy.holds(alike))
                    return alike;
            }
        }
    return 0;
}

// Whether the local wallet took the state marked `one` after the one marked `other` (or holds only
// the first), each where it took it or a state known to hold its very cards.
bool heldBefore(const CopyMarks& local, uint64_t one, uint64_t other)
{
    for (const std::vector<uint64_t>* marks : {&local.marks(), &local.carried().marks()})
        for (const uint64_t mark : *marks) {
            if (local.alike().holdSameCards(mark, one))
                return true;
            if (local.alike().holdSameCards(mark, other))
                return false;
        }
    return false;
}

// Another link's kept base of the state marked `mark`, or of a state known to hold its very cards
// (a write made from a wallet that held that one unchanged), which the local wallet descends from;
// empty when there is none.
std::wstring otherLinkBaseOf(LastSyncView& lastSync, uint64_t mark, const CopyMarks& local)
{
    for (const std::wstring& path : lastSync.otherLinkBases()) {
        const std::optional<DescentEvidence> evidence = LastSyncView::evidenceIn(path, lastSync.keepsFileSections());
        if (evidence && local.alike().holdSameCards(evidence->copyMark, mark) && evidence->knowsLocal &&
            evidence->localDescends(local))
            return path;
    }
    return {};
}

// Another link's base of the newest write of the copy's own after the one marked `base`, where the
// local wallet holds that write only as carried in from another file (a third computer's write,
// never read here), or only as a state of the other location's that holds its very cards; `shared`
// is the newest state both sides hold. Empty when there is none, or the local wallet holds a later
// write itself.
std::wstring otherLinkBaseOfLaterWrite(LastSyncView& lastSync, const CopyMarks& copy, const CopyMarks& local,
                                       uint64_t base, uint64_t shared)
{
    if (!copy.contains(base))
        return {};
    for (const uint64_t mark : copy.marks()) {
        if (mark == base || local.contains(mark))
            return {};
        if (local.carried().contains(mark))
            return otherLinkBaseOf(lastSync, mark, local);
        // Or as a state it took itself from the other location, whose very cards the copy's writer,
        // which wrote both files, says that write holds. Only where that state is the newest both
        // hold, by the local wallet's order: an older one is a base older than a state both hold.
        for (const AlikeStates::Pair& pair : copy.alike().pairs()) {
            const uint64_t alike = alikeIn(pair, mark);
            if (alike && local.contains(alike) && heldBefore(local, alike, shared))
                return otherLinkBaseOf(lastSync, alike, local);
        }
    }
    return {};
}

// Whether the local wallet holds both marks, `one` taken after `other`.
bool heldAfter(const CopyMarks& local, uint64_t one, uint64_t other)
{
    bool oneFound = false;
    for (const std::vector<uint64_t>* marks : {&local.marks(), &local.carried().marks()})
        for (const uint64_t mark : *marks) {
            if (mark == other)
                return oneFound;
            oneFound = oneFound || mark == one;
        }
    return false;
}

// Whether both sides hold a state newer than the one marked `base` (by the local wallet's order,
// or by the copy's own marks) that one of them holds only as carried from another location: the
// state both last had, had the marks of either side alone shown it, is past `base`. `heldByBase` are
// the states of other files the base's copy carried: the base holds them, whatever the local wallet's
// order says (a merge that takes a copy unchanged since long ago puts its newest mark, out of the
// wallet's newest marks by then, in front again).
bool newerStateBothHold(const CopyMarks& copy, const CopyMarks& local, uint64_t base, const CarriedMarks& heldByBase)
{
    for (const std::vector<uint64_t>* marks : {&local.marks(), &local.carried().marks()})
        for (const uint64_t mark : *marks) {
            if (mark == base || !copy.holds(mark) || (copy.contains(mark) && local.contains(mark)) ||
                heldByBase.contains(mark))
                continue;
            // A state that holds the base's very cards is no newer state to merge past.
            if (local.alike().holdSameCards(mark, base) || copy.alike().holdSameCards(mark, base))
                continue;
            if (heldAfter(local, mark, base) ||
                (copy.contains(mark) && copy.contains(base) && copy.isNewer(mark, base)))
                return true;
        }
    return false;
}

// Another base that serves, a state the local wallet holds too, that neither holds `chosen`'s state
// nor is held by it (each holds a write the other lacks): the copy descends from both, so both
// sides hold their merge, which no sync here kept. Merged against `chosen`, what only the other one
// changed reads as a change of one side. Null where there is none.
const KeptBase* servingApartFrom(const std::vector<KeptBase>& serving, const KeptBase& chosen, const CopyMarks& local)
{
    for (const KeptBase& base : serving)
        if (&base != &chosen && local.holds(base.evidence.copyMark) &&
            !chosen.evidence.copyCounts.follows(base.evidence.copyCounts) &&
            !base.evidence.copyCounts.follows(chosen.evidence.copyCounts))
            return &base;
    return nullptr;
}

// The newest of the copy's kept ancestors whose state both `one` and `other` hold; null where there
// is none.
const KeptBase* newestHeldByBothOf(const std::vector<KeptBase>& ancestors, const KeptBase& one, const KeptBase& other)
{
    const KeptBase* newest = nullptr;
    for (const KeptBase& base : ancestors)
        if (one.evidence.copyCounts.follows(base.evidence.copyCounts) &&
            other.evidence.copyCounts.follows(base.evidence.copyCounts) &&
            (!newest || base.evidence.copyCounts.follows(newest->evidence.copyCounts)))
            newest = &base;
    return newest;
}

// The copy's newest write is one the local wallet wrote or took in a merge, or holds carried in from
// another file. Not where a writer that keeps no marks may have changed it since.
bool copyTakenByLocal(const CopyMarks& copy, const CopyMarks& local, bool withoutMarks)
{
    return !withoutMarks && copy.newest() != 0 && local.holds(copy.newest());
}

// Whether a kept earlier base records the copy's count of this link's writer as a write of this
// computer's own: its evidence is of a copy this computer wrote, with that very count and mark. A
// local wallet put back from before that write no longer holds its mark, and a write numbered past a
// copy that lacked this computer's later uploads keeps no line down to it; neither is another
// computer writing under this record.
bool keptAsOwnWrite(LastSyncView& lastSync, const DescentEvidence& last, const CopyMarks& copy)
{
    const uint64_t count = copy.counts().countOf(last.writer), mark = copy.counts().markOf(last.writer);
    if (count == 0 || mark == 0)
        return false;
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n) {
        const std::optional<DescentEvidence> earlier =
            LastSyncView::evidenceIn(lastSync.earlierBasePath(n), lastSync.keepsFileSections());
        if (earlier && earlier->writer == last.writer && earlier->wroteCopy &&
            earlier->copyCounts.countOf(last.writer) == count && earlier->copyCounts.markOf(last.writer) == mark)
            return true;
    }
    return false;
}

// The copy descends from the write of the local wallet's newest mark, or from a copy whose very cards
// that write holds.
bool copyDescendsFromLocalsWrite(const CopyMarks& copy, const CopyMarks& local)
{
    return copy.holds(local.newest()) || (local.sameCardsAs() != 0 && copy.holds(local.sameCardsAs()));
}

// The copy's own line holds the write marked `mark`, or a write its writer says holds that one's very
// cards (a wallet at both locations wrote it holding the other's state unchanged).
bool holdsWriteOrItsCards(const CopyMarks& copy, uint64_t mark)
{
    return copy.contains(mark) ||
           std::ranges::any_of(copy.marks(), [&](uint64_t own) { return copy.alike().holdSameCards(own, mark); });
}

// The local wallet holds just what the write of its newest mark left, and the copy descends from it.
bool localIsCopysAncestor(const CopyMarks& copy, const CopyMarks& local)
{
    return local.unchangedSinceNewest() && copyDescendsFromLocalsWrite(copy, local);
}

// The digests of the write marked `mark`, recorded by this link's last sync or a kept earlier base when
// a merge read that write's file changed by a writer that adds no mark; none where none was.
std::optional<WriteDigests> changedWriteRecorded(LastSyncView& lastSync, uint64_t mark,
                                                 std::optional<WriteDigests>* read = nullptr)
{
    if (mark == 0)
        return std::nullopt;
    if (const std::optional<WriteDigests>& last = lastSync.recordedChangedWrite(); last && last->mark() == mark) {
        if (read)
            *read = lastSync.recordedChangedRead();
        return last;
    }
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n)
        if (std::optional<WriteDigests> earlier =
                LastSyncView::changedWriteIn(lastSync.earlierBasePath(n), lastSync.keepsFileSections());
            earlier && earlier->mark() == mark) {
            if (read)
                *read = LastSyncView::changedReadIn(lastSync.earlierBasePath(n), lastSync.keepsFileSections());
            return earlier;
        }
    return std::nullopt;
}

// Whether a merge with another location read the write marked `mark` changed by a writer that adds
// no mark (that location's file copied by hand from this one's after a direct change): the local
// wallet took that change there, and nothing tells whether this location's line held it.
bool changedWriteReadByOtherLink(LastSyncView& lastSync, uint64_t mark)
{
    if (mark == 0)
        return false;
    for (const std::wstring& path : lastSync.otherLinkBases())
        if (const std::optional<WriteDigests> changed =
                LastSyncView::changedWriteIn(path, lastSync.keepsFileSections());
            changed && changed->mark() == mark)
            return true;
    return false;
}

// The digests of the write marked `mark` recorded by another link's merge that read that write's
// file changed by a writer that adds no mark (and its cards as read); none where none was.
std::optional<WriteDigests> changedWriteOfOtherLink(LastSyncView& lastSync, uint64_t mark,
                                                    std::optional<WriteDigests>& read)
{
    if (mark == 0)
        return std::nullopt;
    for (const std::wstring& path : lastSync.otherLinkBases())
        if (std::optional<WriteDigests> changed = LastSyncView::changedWriteIn(path, lastSync.keepsFileSections());
            changed && changed->mark() == mark) {
            read = LastSyncView::changedReadIn(path, lastSync.keepsFileSections());
            return changed;
        }
    return std::nullopt;
}

// Whether the copy's own write marked `mark` is in the line of another location's file of this
// wallet, as that link's kept evidence last saw the file: one of the two files was copied from the other.
bool inOtherLocationsLine(LastSyncView& lastSync, const CopyMarks& copy, uint64_t mark)
{
    const WriterCounts& counts = copy.counts();
    for (const std::wstring& path : lastSync.otherLinkBases()) {
        const std::optional<DescentEvidence> other = LastSyncView::evidenceIn(path, lastSync.keepsFileSections());
        if (!other)
            continue;
        if (other->copyMark == mark)
            return true;
        for (const uint64_t writer : counts.writers()) {
            const uint64_t count = counts.countOf(writer);
            if (counts.markOf(writer) == mark &&
                ((other->copyCounts.countOf(writer) == count && other->copyCounts.markOf(writer) == mark) ||
                 other->copyCounts.lineNames(writer, count, mark)))
                return true;
        }
    }
    return false;
}

// What the search for the base reads of the pair, each once.
struct AncestryFacts {
    LastSyncView& lastSync;
    const CopyMarks copy;
    const CopyMarks& local;
    const bool withoutMarks;
    const std::optional<DescentEvidence> last;
    // The newest state both hold, and another link's kept base of it (see findAncestry).
    uint64_t shared = 0;
    std::wstring otherBase;
    // A count of this link's writer whose write nothing shows may be a copied home's: the marks decide.
    bool countsTrusted = false;
};

// The copy as it is is a state the local wallet took, and the last-sync copy does not name it:
// the copy is the base (the local wallet, where the copy changed since and descends from it).
Descent copyOrLocalAsBase(const AncestryFacts& facts, Descent descent)
{
    const bool copyAsItWas = facts.copy.unchangedSinceNewest();
    descent.ancestry = copyAsItWas ? Ancestry::CopyIsBase : Ancestry::LocalIsBase;
    descent.known = copyAsItWas ? facts.copy.counts() : WriterCounts();
    // Not where the local wallet took the last-sync copy's state after the copy's: the copy was
    // put back from an older version, and the base in force may be what both still share.
    descent.staleBase = facts.last.has_value() && !heldAfter(facts.local, facts.last->copyMark, facts.copy.newest());
    return descent;
}

// A later state of the copy's own that the local wallet holds too (carried, as the local wallet
// may hold the other state's very cards again since) is past that base: what it changed and the
// local wallet undid since reads as the copy's change.
Descent fromOtherLink(const AncestryFacts& facts, Descent descent)
{
    descent.ancestry = Ancestry::OtherLinkBase;
    descent.earlierPath = facts.otherBase;
    descent.newerStateNotKept =
        newerStateBothHold(facts.copy, facts.local, facts.shared,
                           LastSyncView::carriedIn(facts.otherBase, facts.lastSync.keepsFileSections()));
    return descent;
}

// The newest state both hold is the copy the local wallet's newest write took in, whose own write
// listed its cards, and the copy holds that write or a write of its own that its writer says holds the
// same cards. Also where the copy was changed since without a mark (opened on its own): a card so
// changed no longer holds its record and is taken from the local wallet's side.
bool takenCopyIsNewestShared(const AncestryFacts& facts)
{
    const std::optional<WriteDigests>& taken = facts.local.takenDigests();
    return !facts.withoutMarks && taken && facts.shared == taken->mark() &&
           holdsWriteOrItsCards(facts.copy, taken->mark());
}

// Those cards, each from the side that still holds its record, are the state both had.
Descent againstTakenCopy(const AncestryFacts& facts, Descent descent)
{
    descent.ancestry = Ancestry::RebuiltBase;
    descent.rebuilt = facts.local.takenDigests();
    descent.rebuiltFromTaken = true;
    return descent;
}

// The list the copy keeps of the newest state both hold, a write the local wallet took (its later writes
// reached no copy the copy descends from): that of the copy its newest write took in (where that copy
// had changed since its own newest write without a mark, that write's: the change touched holds that
// write's record on neither side). None where the copy keeps no such list.
std::optional<WriteDigests> copysListOfShared(const AncestryFacts& facts)
{
    if (facts.withoutMarks || facts.shared == 0 || !facts.local.contains(facts.shared))
        return std::nullopt;
    // Or one write further back, where the copy's line wrote twice since.
    for (const std::optional<WriteDigests>* list : {&facts.copy.takenDigests(), &facts.copy.earlier()})
        if (*list && (*list)->mark() == facts.shared)
            return *list;
    return std::nullopt;
}

// The copy's own list, as the folder held it, of the local wallet's newest write or of the copy whose
// very cards that write holds: the copy's newest write took it in, or the write before that.
std::optional<WriteDigests> copysListOfLocalsWrite(const AncestryFacts& facts)
{
    const uint64_t newest = facts.local.newest(), same = facts.local.sameCardsAs();
    for (const std::optional<WriteDigests>* list : {&facts.copy.takenDigests(), &facts.copy.earlier()})
        if (*list && ((*list)->mark() == newest || (same != 0 && (*list)->mark() == same)))
            return *list;
    return std::nullopt;
}

// The local wallet's own list of the state `list` is of, where its newest write is that state or holds
// its very cards: the local side's records are judged by it.
std::optional<WriteDigests> localsListOf(const AncestryFacts& facts, const WriteDigests& list)
{
    const std::optional<WriteDigests>& own = facts.local.writeDigests();
    if (!own || own->mark() != facts.local.newest() || !own->headers() || !own->files())
        return std::nullopt;
    if (list.mark() == own->mark() || (facts.local.sameCardsAs() != 0 && list.mark() == facts.local.sameCardsAs()))
        return own;
    return std::nullopt;
}

// The newest state both hold is a write that the copy's line lists as read changed without a mark, and
// the local wallet's newest write left the very cards of that read (a later write of a wallet at two
// folders took in the other folder's copy, and kept the cards as they were): that read is newer than
// any other state both hold, so the write's list is the base. None else.
std::optional<WriteDigests> localsWriteAsReadOfShared(const AncestryFacts& facts)
{
    const std::optional<WriteDigests>& own = facts.local.writeDigests();
    if (facts.withoutMarks || facts.shared == 0 || !own || own->mark() != facts.local.newest())
        return std::nullopt;
    const std::optional<LineReads::Read> read = LineReads::of(facts.shared, *own);
    return read && facts.copy.lineReads().holds(*read) ? own : std::nullopt;
}

// The local wallet's newest write took in a copy changed without a mark, just as read (its own list
// is the digest of those cards), and the copy's line lists that very read: a writer of that line took
// the same cards, so they are a state both hold, which the list the write kept of the copy's own write
// (no side holds that write's record of a card the change touched) is not.
std::optional<WriteDigests> localsWriteAsCopysLineRead(const AncestryFacts& facts)
{
    const std::optional<WriteDigests>& own = facts.local.writeDigests();
    const std::optional<WriteDigests>& taken = facts.local.takenDigests();
    if (facts.withoutMarks || !own || own->mark() != facts.local.newest() || !taken)
        return std::nullopt;
    const std::optional<LineReads::Read> read = LineReads::of(taken->mark(), *own);
    if (!read || !facts.copy.lineReads().holds(*read))
        return std::nullopt;
    return own;
}

// The local wallet's newest write took in a copy changed without a mark and kept its cards as read,
// and the copy's line lists that very read: the list of the copy's newest write that the local wallet's
// write kept is the base, each card as read in it (`Descent::lineHeldRead`, as with a record).
bool takenAsReadInCopysLine(const AncestryFacts& facts)
{
    const std::optional<WriteDigests>& taken = facts.local.takenDigests();
    const std::optional<WriteDigests>& asRead = facts.local.takenAsRead();
    if (facts.withoutMarks || !taken || !asRead || asRead->mark() != taken->mark())
        return false;
    const std::optional<LineReads::Read> read = LineReads::of(asRead->mark(), *asRead);
    return read && facts.copy.lineReads().holds(*read);
}

// The copy's list of a state both hold, as the folder held it, rebuilt: the local side's records judged
// by the local wallet's own list of that state where it keeps one.
void againstCopysList(const AncestryFacts& facts, WriteDigests list, Descent& descent)
{
    descent.ancestry = Ancestry::RebuiltBase;
    descent.rebuiltLocal = localsListOf(facts, list);
    descent.rebuilt = std::move(list);
    descent.rebuiltFromCopysTaken = true;
    descent.rebuiltAsFolderHeld = true;
}

// The local wallet's newest write's cards rebuilt; or the copy's list of that very write, as the folder
// held it, where a later write of the copy's took it in: a card with files carried there is a record of
// its own, which the wallet's list does not hold.
Descent againstLocalsWrite(const AncestryFacts& facts, Descent descent)
{
    descent.ancestry = Ancestry::RebuiltBase;
    descent.rebuilt = facts.local.writeDigests();
    if (std::optional<WriteDigests> folders = copysListOfLocalsWrite(facts)) {
        descent.rebuiltLocal = localsListOf(facts, *folders);
        descent.rebuilt = std::move(folders);
        descent.rebuiltAsFolderHeld = true;
    }
    return descent;
}

// This link's first sync: that state rather than none.
Descent onFirstSync(const AncestryFacts& facts, Descent descent)
{
    if (!facts.otherBase.empty())
        return fromOtherLink(facts, descent);
    // The local wallet holds just what a write the copy descends from left in it (the link
    // removed and added again, or its sync data folder lost, before any change here): that is
    // the state both had, record or none.
    if (localIsCopysAncestor(facts.copy, facts.local)) {
        descent.ancestry = Ancestry::LocalIsBase;
        return descent;
    }
    // The copy, as its newest write left it, holds the very cards of the newest state both hold, as
    // its writer says (a wallet at both locations that held the other's state unchanged wrote it):
    // the copy is that state, also where the local wallet took it only as changed since.
    if (!facts.withoutMarks && facts.shared != 0 && facts.copy.unchangedSinceNewest() &&
        facts.copy.alike().holdSameCards(facts.copy.newest(), facts.shared))
        return copyOrLocalAsBase(facts, descent);
    // The local wallet changed since its newest write, which kept its cards' digests, and the copy
    // descends from that write: that write's cards, each from the side that still holds its record,
    // are the state both had. Also where the copy was changed since without a mark (opened on its
    // own): a card so changed no longer holds its record and is taken from the local wallet's side.
    if (!facts.withoutMarks && facts.local.writeDigests() && copyDescendsFromLocalsWrite(facts.copy, facts.local))
        return againstLocalsWrite(facts, descent);
    // A file copied by hand from another location of this wallet, or written by a computer that took
    // that location's state: where that location's kept base holds the newest write of the copy's that
    // the local wallet took, both descend from it.
    const uint64_t newestTaken = facts.copy.newestAlsoIn(facts.local);
    if (const std::wstring other = newestTaken ? otherLinkBaseOf(facts.lastSync, newestTaken, facts.local) : L"";
        !other.empty()) {
        AncestryFacts found = facts;
        found.shared = newestTaken;
        found.otherBase = other;
        return fromOtherLink(found, descent);
    }
    // The copy does not descend from the local wallet's newest write (another upload replaced it, or the run
    // that made it stopped before the copy took it), but from the copy the write took in.
    std::optional<WriteDigests> asRead = localsWriteAsCopysLineRead(facts);
    if (!asRead)
        asRead = localsWriteAsReadOfShared(facts);
    if (asRead) {
        descent.ancestry = Ancestry::RebuiltBase;
        descent.rebuilt = std::move(asRead);
        descent.rebuiltFromTaken = true;
        return descent;
    }
    if (takenAsReadInCopysLine(facts)) {
        descent = againstTakenCopy(facts, descent);
        descent.changedWrite = facts.local.takenDigests();
        descent.changedRead = facts.local.takenAsRead();
        return descent;
    }
    if (takenCopyIsNewestShared(facts))
        return againstTakenCopy(facts, descent);
    if (std::optional<WriteDigests> list = copysListOfShared(facts)) {
        againstCopysList(facts, std::move(*list), descent);
        return descent;
    }
    // A write of this copy's own that the local wallet took, since written over: the record of
    // it is lost (the sync data folder), and the union brings back what either side deleted
    // since and keeps what both changed twice.
    descent.ancestry = newestTaken != 0 ? Ancestry::NoEvidence : Ancestry::LastBase;
    descent.otherLocationsWrite = newestTaken != 0 && inOtherLocationsLine(facts.lastSync, facts.copy, newestTaken);
    // A state both hold, carried in from the other location, that no kept base is: the union
    // brings back what either side deleted since, as any other union.
    descent.stateNotKept = descent.ancestry == Ancestry::LastBase && facts.shared != 0;
    return descent;
}

// Both sides' lines list the same read of the base's write changed without a mark (another computer
// read it so, and each side took that merge since the base): a card the change touched that one side
// deleted since reads as the other's change against the write as it left it.
bool bothLinesReadChanged(const CopyMarks& copy, const CopyMarks& local, uint64_t baseMark)
{
    return baseMark != 0 && std::ranges::any_of(copy.lineReads().reads(), [&](const LineReads::Read& read) {
               return read.write == baseMark && local.lineReads().holds(read);
           });
}

// The copy's line lists a read of the base's write changed without a mark.
bool copysLineReadBase(const CopyMarks& copy, uint64_t baseMark)
{
    return baseMark != 0 && std::ranges::any_of(copy.lineReads().reads(),
                                                [&](const LineReads::Read& read) { return read.write == baseMark; });
}

// No kept base serves, nor the copy this computer's writes took in since: the copy's newest write took in
// an earlier write of this wallet's, whose list it kept as the folder held it; or the newest state both
// hold is a read of a write changed without a mark, whose very cards the local wallet's newest write
// left. That list rebuilt; false where neither is.
bool againstListOfShared(const AncestryFacts& facts, Descent& descent)
{
    if (std::optional<WriteDigests> list = !descent.staleBase ? copysListOfShared(facts) : std::nullopt) {
        againstCopysList(facts, std::move(*list), descent);
        return true;
    }
    if (std::optional<WriteDigests> asRead = localsWriteAsReadOfShared(facts)) {
        descent.ancestry = Ancestry::RebuiltBase;
        descent.rebuilt = std::move(asRead);
        descent.rebuiltFromTaken = true;
        return true;
    }
    return false;
}

// Whether a kept base's evidence serves as the base: the copy descends from it, and it is not
// older than a state both sides hold.
bool serves(const AncestryFacts& facts, const DescentEvidence& evidence)
{
    const uint64_t linkWriter = facts.last ? facts.last->writer : 0;
    return evidence.isAncestorOf(facts.copy, facts.withoutMarks, facts.countsTrusted) &&
           !evidence.olderThanShared(facts.local, facts.copy, linkWriter);
}

// The copy carries the state the last-sync copy names, which is not among its own writes: the
// wallet that wrote it held that state (a home restored with its replica wrote over the older
// file from a wallet that took it), so the copy descends from it as surely as by its own marks.
bool carriedByCopy(const AncestryFacts& facts, const DescentEvidence& evidence)
{
    const uint64_t linkWriter = facts.last ? facts.last->writer : 0;
    return facts.countsTrusted && !facts.withoutMarks && !facts.copy.contains(evidence.copyMark) &&
           facts.copy.carried().contains(evidence.copyMark) &&
           !evidence.olderThanShared(facts.local, facts.copy, linkWriter);
}

// The last-sync copy serves.
Descent againstLastBase(const AncestryFacts& facts, Descent descent)
{
    const DescentEvidence& last = *facts.last;
    // The other link's state both hold holds this link's last state (its writer's wallet held
    // it): that state is the nearer base, and against the last-sync copy what it changed reads
    // as changed on both sides.
    if (!facts.otherBase.empty() &&
        LastSyncView::carriedIn(facts.otherBase, facts.lastSync.keepsFileSections()).contains(last.copyMark))
        return fromOtherLink(facts, descent);
    descent.ancestry = Ancestry::LastBase;
    descent.newerStateNotKept =
        newerStateBothHold(facts.copy, facts.local, last.copyMark, facts.lastSync.recordedCarried());
    descent.known = last.copyCounts;
    descent.knownMark = last.copyMark;
    return descent;
}

// The newest state both hold is a write the local wallet took only as changed since by a writer that
// adds no mark: its cards as the merge that read it recorded them, where a record is kept.
bool rebuiltOfSharedChangedWrite(const AncestryFacts& facts, Descent& descent)
{
    const CopyMarks& copy = facts.copy;
    // The newest state both hold is a write of this copy's own that the local wallet took only as
    // changed since by a writer that adds no mark: its cards, as that write kept their digests.
    if (facts.shared != 0 && copy.contains(facts.shared) && facts.local.contains(facts.shared)) {
        descent.rebuilt = changedWriteRecorded(facts.lastSync, facts.shared, &descent.changedRead);
        if (descent.rebuilt) {
            descent.changedWrite = descent.rebuilt;
            descent.ancestry = Ancestry::RebuiltBase;
            return true;
        }
    }
    // The newest state both hold is another location's write, which the copy carries and the local
    // wallet took there only as changed since by a writer that adds no mark: its cards, as that
    // location's merge recorded them.
    if (facts.shared != 0 && !copy.contains(facts.shared) && facts.local.contains(facts.shared)) {
        descent.rebuilt = changedWriteOfOtherLink(facts.lastSync, facts.shared, descent.changedRead);
        if (descent.rebuilt) {
            descent.changedWrite = descent.rebuilt;
            descent.rebuiltFromOtherLink = true;
            descent.ancestry = Ancestry::RebuiltBase;
            return true;
        }
    }
    return false;
}

// The last-sync copy does not serve: a kept earlier base, the other link's, or none.
Descent againstEarlierBase(const AncestryFacts& facts, Descent descent)
{
    const CopyMarks& copy = facts.copy;
    const std::optional<DescentEvidence>& last = facts.last;
    const bool countsTrusted = facts.countsTrusted;
    descent.staleBase = last && last->isAncestorOf(copy, facts.withoutMarks, countsTrusted);
    // Also those older than a state both sides hold, of which two such states may be merged.
    std::vector<KeptBase> serving, ancestors;
    for (int n = 1; n <= LastSyncView::kEarlierBases; ++n) {
        const std::wstring path = facts.lastSync.earlierBasePath(n);
        const std::optional<DescentEvidence> earlier =
            LastSyncView::evidenceIn(path, facts.lastSync.keepsFileSections());
        if (earlier && serves(facts, *earlier))
            serving.push_back({path, *earlier});
        if (earlier && earlier->isAncestorOf(copy, facts.withoutMarks, countsTrusted))
            ancestors.push_back({path, *earlier});
    }
    // Of the bases that serve, the newest: one whose counts follow the other's, or, where the counts
    // cannot tell, the one the copy's marks list first; else the one kept last.
    auto newer = [&](const DescentEvidence& one, const DescentEvidence& other) {
        if (countsTrusted && one.copyCounts.follows(other.copyCounts) != other.copyCounts.follows(one.copyCounts))
            return one.copyCounts.follows(other.copyCounts);
        return copy.contains(other.copyMark) && copy.isNewer(one.copyMark, other.copyMark);
    };
    const KeptBase* chosen = nullptr;
    for (const KeptBase& base : serving)
        if (!chosen || newer(base.evidence, chosen->evidence))
            chosen = &base;
    // Rather than an earlier base of this link's, the other link's state where the local wallet took
    // that one later (the marks stay in the order their states were first held).
    if (!facts.otherBase.empty() && (!chosen || heldBefore(facts.local, facts.shared, chosen->evidence.copyMark)))
        return fromOtherLink(facts, descent);
    if (chosen) {
        descent.ancestry = Ancestry::EarlierBase;
        descent.newerStateNotKept =
            newerStateBothHold(copy, facts.local, chosen->evidence.copyMark,
                               LastSyncView::carriedIn(chosen->path, facts.lastSync.keepsFileSections()));
        if (const KeptBase* apart = countsTrusted ? servingApartFrom(serving, *chosen, facts.local) : nullptr) {
            descent.apartPath = apart->path;
            if (const KeptBase* common = newestHeldByBothOf(ancestors, *chosen, *apart))
                descent.commonPath = common->path;
        }
        descent.known = chosen->evidence.copyCounts;
        descent.knownMark = chosen->evidence.copyMark;
        descent.earlierPath = chosen->path;
        return descent;
    }
    if (last && countsTrusted && rebuiltOfSharedChangedWrite(facts, descent))
        return descent;
    // Nor is any kept base that copy: the write that took it in stopped before its record (a killed
    // run), and the record since is of that write's own copy, which the service replaced. Not where
    // the copy descends from the last-sync copy, which is older than what both hold (the sync data
    // put back): the union says so.
    if (last && !descent.staleBase && takenCopyIsNewestShared(facts)) {
        descent = againstTakenCopy(facts, descent);
        // That copy changed without a mark, and the copy's line lists the cards as read the local
        // wallet kept of it: each card as read, not as that copy's own write left it.
        if (takenAsReadInCopysLine(facts)) {
            descent.changedWrite = facts.local.takenDigests();
            descent.changedRead = facts.local.takenAsRead();
        }
        return descent;
    }
    if (last && againstListOfShared(facts, descent))
        return descent;
    descent.ancestry = last ? Ancestry::NotShown : Ancestry::NoEvidence;
    // What both hold past the last-sync copy came in as another location's write, which the copy holds
    // too: a file copied from the other location, not this link's record put back.
    const uint64_t newestTaken = descent.staleBase ? copy.newestAlsoIn(facts.local) : 0;
    descent.otherLocationsWrite = newestTaken != 0 && inOtherLocationsLine(facts.lastSync, copy, newestTaken);
    descent.pastItsRecord = last && countsTrusted && !facts.withoutMarks && last->copyPastItsRecord(copy);
    return descent;
}

} // namespace

namespace {

Descent findKeptAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local)
{
    Descent descent;
    AncestryFacts facts{
        lastSync, remote.copyMarks(), local, remote.hasWritersWithoutMarks(), lastSync.descentEvidence(), 0, {}, false};
    const CopyMarks& copy = facts.copy;
    const std::optional<DescentEvidence>& last = facts.last;
    // Counts set by two computers under one id prove nothing: the marks decide.
    descent.sharedWriter = last && last->writerSharedIn(copy, local) && !keptAsOwnWrite(lastSync, *last, copy);
    if (descent.sharedWriter)
        lastSync.takeFreshWriter();
    // The copy as it is is a state the local wallet took, and the last-sync copy does not name it:
    // the copy is the base. Also with no record (a first sync stopped before its record, or the sync
    // data folder lost): that copy is the state both had, not nothing.
    // Only while the copy is shown to hold just what that write left: a state its mark names, its
    // cards are not. A write that kept no commit count (an older version's) shows nothing.
    if (copyTakenByLocal(copy, local, facts.withoutMarks) && (!last || last->copyMark != copy.newest()) &&
        (copy.unchangedSinceNewest() || localIsCopysAncestor(copy, local)))
        return copyOrLocalAsBase(facts, descent);
    // A computer that syncs this wallet with another location too may have carried that location's
    // state into the copy: the newest state both hold, where it is none of this link's writes.
    facts.shared = newestHeldByBoth(copy, local);
    // Also a write of this copy's own that the local wallet holds only as carried (a third computer's,
    // never read here).
    if (facts.shared && !(copy.contains(facts.shared) && local.contains(facts.shared)))
        facts.otherBase = otherLinkBaseOf(lastSync, facts.shared, local);
    if (lastSync.wasCreated())
        return onFirstSync(facts, descent);
    facts.countsTrusted = !descent.sharedWriter && !(last && last->ownCountUnshownIn(copy));
    // A later write of this copy's own that the local wallet holds only as carried: where another
    // link's base holds its cards, that base is nearer than the last-sync copy.
    if (last) {
        const std::wstring nearer = otherLinkBaseOfLaterWrite(lastSync, copy, local, last->copyMark, facts.shared);
        if (!nearer.empty()) {
            descent.ancestry = Ancestry::OtherLinkBase;
            descent.earlierPath = nearer;
            return descent;
        }
    }
    if (last && (serves(facts, *last) || carriedByCopy(facts, *last))) {
        descent.baseCarried = !serves(facts, *last);
        descent = againstLastBase(facts, descent);
    } else {
        descent = againstEarlierBase(facts, descent);
    }
    const bool ofAKeptBase = descent.ancestry == Ancestry::LastBase || descent.ancestry == Ancestry::EarlierBase;
    // Also where the local wallet took such a change of the base's write at another location (it
    // moved past the base then).
    if (ofAKeptBase)
        descent.changedWrite = changedWriteRecorded(lastSync, descent.knownMark, &descent.changedRead);
    descent.baseReadChanged =
        ofAKeptBase && (descent.changedWrite.has_value() || (local.newest() != descent.knownMark &&
                                                             changedWriteReadByOtherLink(lastSync, descent.knownMark)));
    descent.linesReadChanged =
        ofAKeptBase && !descent.baseReadChanged && bothLinesReadChanged(copy, local, descent.knownMark);
    descent.copysLineReadChanged = ofAKeptBase && !descent.baseReadChanged && !descent.linesReadChanged &&
                                   copysLineReadBase(copy, descent.knownMark);
    descent.baseReadChanged = descent.baseReadChanged || descent.linesReadChanged;
    return descent;
}

} // namespace

Descent findAncestry(LastSyncView& lastSync, WalletView& remote, const CopyMarks& local)
{
    Descent descent = findKeptAncestry(lastSync, remote, local);
    // The other link's base of a write, or that write's cards rebuilt, whose file a merge of this
    // wallet's read changed without a mark (at either location, or a one-way copy that made the wallet
    // from it): the wallet took that change, and the record of the read serves every link of it.
    uint64_t write = 0;
    if (descent.ancestry == Ancestry::OtherLinkBase) {
        if (const std::optional<DescentEvidence> base =
                LastSyncView::evidenceIn(descent.earlierPath, lastSync.keepsFileSections()))
            write = base->copyMark;
    } else if (descent.ancestry == Ancestry::RebuiltBase && descent.rebuilt && !descent.changedWrite) {
        write = descent.rebuilt->mark();
    }
    if (write != 0) {
        descent.changedWrite = changedWriteRecorded(lastSync, write, &descent.changedRead);
        if (!descent.changedWrite)
            descent.changedWrite = changedWriteOfOtherLink(lastSync, write, descent.changedRead);
    }
    return descent;
}

} // namespace Sync
