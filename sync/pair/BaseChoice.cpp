#include "sync/pair/BaseChoice.h"

#include "sync/bases/ApartBases.h"
#include "sync/bases/CopyAsLastLeft.h"
#include "sync/bases/CopyReadInLine.h"
#include "sync/bases/HeldVersions.h"
#include "sync/descent/LineReads.h"
#include "sync/log/BaseQALog.h"
#include "sync/log/Log.h"
#include "sync/pair/LocalAsTaken.h"
#include "sync/pair/MergeOpening.h"
#include "sync/pair/MergingPair.h"
#include "sync/views/LastSyncView.h"

#include <algorithm>
#include <map>
#include <optional>
#include <tuple>
#include <vector>

namespace Sync {

CardIds adoptEarlierBase(LastSyncView& lastSync, WalletView& remote, const Descent& descent, bool localHoldsBase,
                         std::optional<WriteDigests>* written)
{
    std::optional<HeldVersions> held;
    if (localHoldsBase && !descent.staleBase)
        held.emplace(lastSync, remote);
    lastSync.adoptBase(descent.earlierPath, !descent.staleBase);
    if (written)
        *written = LastSyncView::cardsAsRead(lastSync, descent.knownMark);
    if (!held)
        return {};
    held->baseOn(lastSync);
    return held->ids();
}

namespace {

// The cards the change read differently from the write (or added), which the copy no longer holds as
// read: the copy's line may or may not have held that change, so the base's card proves no side's change.
CardIds changedAsReadNotTaken(const WriteDigests& write, const WriteDigests& read, const std::vector<int64_t>& taken)
{
    const auto same = [](const std::optional<std::map<int64_t, uint32_t>>& a,
                         const std::optional<std::map<int64_t, uint32_t>>& b, int64_t id) {
        if (!a || !b)
            return true;
        const auto x = a->find(id), y = b->find(id);
        return x != a->end() && y != b->end() && x->second == y->second;
    };
    CardIds ids;
    for (const auto& [id, digest] : read.digests()) {
        const auto written = write.digests().find(id);
        const bool changed = written == write.digests().end() || written->second != digest ||
                             !same(write.headers(), read.headers(), id) || !same(write.files(), read.files(), id);
        if (changed && std::ranges::find(taken, id) == taken.end())
            ids.push_back(id);
    }
    return ids;
}

// A copy that holds just what the last sync left at the location is merged against the last-sync copy,
// whatever base its marks led to: a replica put back as it was before this computer's first sync marked
// it, merged against the cards of the write it held before a direct change, read that change as the
// copy's own and brought back a card deleted here since.
void mergeAgainstLastWhereCopyAsLeft(LastSyncView& lastSync, WalletView& remote, const DescentEvidence& evidence,
                                     Descent& descent)
{
    const std::optional<StoredDigests>& recorded = lastSync.recordedDigests();
    // Only in place of a rebuilt write or the union: a kept base or another link's that serves stands.
    if (lastSync.wasCreated() ||
        (descent.ancestry != Ancestry::RebuiltBase && descent.ancestry != Ancestry::NotShown) || !recorded ||
        !copyAsTheLastSyncLeftIt(remote, lastSync, *recorded))
        return;
    Descent asLeft;
    asLeft.ancestry = Ancestry::LastBase;
    asLeft.known = evidence.copyCounts;
    asLeft.knownMark = evidence.copyMark;
    asLeft.sharedWriter = descent.sharedWriter;
    asLeft.copyAsLastLeft = true;
    descent = asLeft;
}

// Whether the copy's line lists the read of the base's write whose cards were `read`, as this link
// read them: a writer of that line read the very file this merge's record took, and merged it.
bool copysLineHeldRead(const CopyMarks& copy, const WriteDigests& read)
{
    const std::optional<LineReads::Read> same = LineReads::of(read.mark(), read);
    if (!same)
        return false;
    if (copy.lineReads().holds(*same))
        return true;
    // Or the copy its newest write took in held those very cards: an older version that keeps no list
    // of reads passed the change on along the copy's line.
    const std::optional<WriteDigests>& taken = copy.takenDigests();
    const std::optional<LineReads::Read> held = taken ? LineReads::of(read.mark(), *taken) : std::nullopt;
    return held && held->cards == same->cards;
}

// The copy's line lists a read of the same write with other cards than `read`.
bool copysLineReadOtherwise(const CopyMarks& copy, const WriteDigests& read)
{
    const std::optional<LineReads::Read> same = LineReads::of(read.mark(), read);
    return same && std::ranges::any_of(copy.lineReads().reads(), [&](const LineReads::Read& listed) {
               return listed.write == same->write && listed.cards != same->cards;
           });
}

// The base's cards as its write left them at the location: the headers and files as the base holds
// them, the records' digests as recorded for the location's side (the base keeps records of its own).
std::optional<WriteDigests> asTheWriteLeftIt(const std::optional<WriteDigests>& base,
                                             const std::optional<StoredDigests>& recorded)
{
    if (!base || !recorded)
        return std::nullopt;
    std::map<int64_t, uint32_t> records;
    for (const auto& [id, digest] : base->digests()) {
        const StoredDigests::Pair* pair = recorded->find(id);
        if (!pair)
            return std::nullopt;
        records.emplace(id, pair->remote);
    }
    return WriteDigests(base->mark(), std::move(records), base->headers(), base->files());
}

// The cards the last sync left at the location, where the copy's line lists them as its read of the
// base's write changed without a mark and this link kept no such read: an older version that keeps no
// such list passed that change on to this computer, so the local wallet's line held those very cards
// too. Tied to the base's write, as a read is.
std::optional<WriteDigests> lastLeftAsCopysLineRead(LastSyncView& lastSync, WalletView& remote,
                                                    const DescentEvidence& evidence, const Descent& descent)
{
    if (descent.ancestry != Ancestry::EarlierBase || !descent.copysLineReadChanged || descent.changedWrite ||
        descent.staleBase)
        return std::nullopt;
    const std::optional<WriteDigests> asLeft =
        asTheWriteLeftIt(LastSyncView::cardsAsRead(lastSync, evidence.copyMark), lastSync.recordedDigests());
    if (!asLeft)
        return std::nullopt;
    WriteDigests read(descent.knownMark, asLeft->digests(), asLeft->headers(), asLeft->files());
    const std::optional<LineReads::Read> listed = LineReads::of(descent.knownMark, read);
    if (!listed || !remote.copyMarks().lineReads().holds(*listed))
        return std::nullopt;
    return read;
}

// The cards both sides hold in different versions, neither as the write left it (record, header and
// files): each side's version may be the change's or one made since, and a value one side set back to
// the write's reads as no change against it.
CardIds changedApartPastWrite(const WriteDigests& written, const WriteDigests& local, const WriteDigests& copy)
{
    const auto version = [](const WriteDigests& list, int64_t id) {
        return std::tuple{list.digests().at(id), list.headers()->at(id), list.files()->at(id)};
    };
    CardIds ids;
    for (const auto& [id, digest] : written.digests())
        if (local.digests().count(id) && copy.digests().count(id) && version(local, id) != version(copy, id) &&
            version(local, id) != version(written, id) && version(copy, id) != version(written, id))
            ids.push_back(id);
    return ids;
}

// The base's write as it was left at the location, and both sides' cards now; none where a list is
// missing. `written`: an earlier base's cards as it was adopted.
struct WriteAndSides {
    WriteDigests written, local, copy;
};
std::optional<WriteAndSides> writeAndSides(MergingPair& pair, const Descent& descent,
                                           std::optional<WriteDigests> written)
{
    if (descent.ancestry == Ancestry::LastBase)
        written = LastSyncView::cardsAsRead(pair.lastSync, descent.knownMark);
    written =
        asTheWriteLeftIt(written, descent.ancestry == Ancestry::EarlierBase
                                      ? LastSyncView::digestsIn(descent.earlierPath, pair.lastSync.keepsFileSections())
                                      : pair.lastSync.recordedDigests());
    if (!written || !written->headers() || !written->files())
        return std::nullopt;
    std::optional<WriteDigests> local = LastSyncView::cardsAsRead(pair.local, written->mark());
    std::optional<WriteDigests> copy = LastSyncView::cardsAsRead(pair.remote, written->mark());
    if (!local || !copy)
        return std::nullopt;
    return WriteAndSides{std::move(*written), std::move(*local), std::move(*copy)};
}

// Both lines list the same read of the base's write changed without a mark, which this link never read
// so. Where each card as read is the write's or one a side holds now (a merge that takes a rename or a
// move keeps the record), the choice whose digest is the read's is that read, as this link would have
// kept it, and the copy's line held it. Else (a merge that takes a change of values saves the card
// anew, so no side holds the read's records) answers the cards whose versions as read nothing tells
// (changedApartPastWrite).
CardIds readPastBothLines(MergingPair& pair, const CopyMarks& localMarks, Descent& descent,
                          const std::optional<WriteAndSides>& sides)
{
    if (!descent.linesReadChanged || !sides)
        return {};
    const CopyMarks copyMarks = pair.remote.copyMarks();
    for (const LineReads::Read& read : copyMarks.lineReads().reads())
        if (read.write == sides->written.mark() && localMarks.lineReads().holds(read))
            if (std::optional<WriteDigests> asRead =
                    LineReads::cardsOf(read, sides->written, {&sides->local, &sides->copy})) {
                descent.changedWrite = sides->written;
                descent.changedRead = std::move(asRead);
                descent.linesReadChanged = false;
                return {};
            }
    return changedApartPastWrite(sides->written, sides->local, sides->copy);
}

// The copy is the base's write as a merge of the local wallet's line read it changed without a mark
// (the folder's file put back to that change): the local wallet took that very state, so each copy
// card is the base's, and a value set back here since is this side's change, not the base's.
void copyReadInLocalsLine(MergingPair& pair, const CopyMarks& localMarks, Descent& descent,
                          std::optional<WriteDigests> written)
{
    // Also a rebuilt write's list (a re-added link's first sync): that list is the write's, not the read's.
    const bool rebuilt = descent.ancestry == Ancestry::RebuiltBase && descent.rebuilt;
    if (descent.changedWrite || descent.linesReadChanged ||
        (descent.ancestry != Ancestry::LastBase && descent.ancestry != Ancestry::EarlierBase && !rebuilt))
        return;
    std::optional<WriteDigests> read =
        copyAsLocalsLineRead(pair.remote, localMarks, rebuilt ? descent.rebuilt->mark() : descent.knownMark);
    if (!read)
        return;
    if (rebuilt)
        written = descent.rebuilt;
    else if (descent.ancestry == Ancestry::LastBase)
        written = LastSyncView::cardsAsRead(pair.lastSync, descent.knownMark);
    if (!rebuilt)
        written = asTheWriteLeftIt(written,
                                   descent.ancestry == Ancestry::EarlierBase
                                       ? LastSyncView::digestsIn(descent.earlierPath, pair.lastSync.keepsFileSections())
                                       : pair.lastSync.recordedDigests());
    if (!written || !written->headers() || !written->files())
        return;
    descent.changedWrite = std::move(written);
    descent.changedRead = std::move(read);
    descent.lineHeldRead = true;
}

// A base of a write whose file this link read changed, and took: a copy card just as read came from
// that change, not from the write (else the copy's line reads as having changed it too). Where the
// copy's line lists that same read, every card as read is the base's.
void takeCardsAsRead(MergingPair& pair, ChosenBase& chosen)
{
    Descent& descent = chosen.descent;
    if (!descent.changedWrite || !descent.changedRead ||
        (descent.ancestry != Ancestry::LastBase && descent.ancestry != Ancestry::EarlierBase &&
         descent.ancestry != Ancestry::RebuiltBase && descent.ancestry != Ancestry::OtherLinkBase))
        return;
    descent.lineHeldRead = descent.lineHeldRead || copysLineHeldRead(pair.remote.copyMarks(), *descent.changedRead);
    if (descent.lineHeldRead)
        descent.baseReadChanged = false;
    std::vector<int64_t> taken;
    for (const auto& [id, digests] : pair.lastSync.takeCardsAsRead(pair.local, pair.remote, *descent.changedWrite,
                                                                   *descent.changedRead, descent.lineHeldRead)) {
        taken.push_back(id);
        if (chosen.recordedDigests)
            chosen.recordedDigests->set(id, digests);
    }
    // Where the copy's line held the read, a card neither side holds as read was changed since on both.
    CardIds notTaken = changedAsReadNotTaken(*descent.changedWrite, *descent.changedRead, taken);
    if (!descent.lineHeldRead)
        chosen.baseUnproven = std::move(notTaken);
    else
        chosen.changedSinceRead = std::move(notTaken);
    chosen.readApart = !descent.lineHeldRead && copysLineReadOtherwise(pair.remote.copyMarks(), *descent.changedRead);
}

// A write of the copy's line took in this very state of the local wallet (a copy of its file made
// before its computer synced): what the copy holds since is all the line's, the local wallet the base.
// Or the copy holds another write of the state a write of this link's took, from the same copy: that
// write's kept base.
void takeBaseOfTakenState(MergingPair& pair, const OpenedPair& opened, ChosenBase& chosen)
{
    Descent& descent = chosen.descent;
    const CopyMarks& copy = pair.remote.copyMarks();
    if (opened.otherWallet)
        return;
    chosen.localAsRead = localStateAsRead(pair.local, opened.localMarks);
    chosen.localTaken = opened.localShown && localTakenByCopysLine(chosen.localAsRead, copy);
    if (chosen.localTaken) {
        const bool sharedWriter = descent.sharedWriter;
        descent = Descent();
        descent.ancestry = Ancestry::LocalIsBase;
        descent.sharedWriter = sharedWriter;
        return;
    }
    if (std::optional<Descent> twin =
            opened.localShown && opened.evidence
                ? againstTwinOfOwnWrite(pair.lastSync, opened.localMarks, copy, *opened.evidence)
                : std::nullopt) {
        twin->sharedWriter = descent.sharedWriter;
        descent = std::move(*twin);
    }
}

// The rebuilt write's cards as the base; the union where the rebuild left out a card it cannot prove.
void adoptRebuiltBase(MergingPair& pair, bool evidence, ChosenBase& chosen)
{
    Descent& descent = chosen.descent;
    // The last sync's password still tells which side changed it since that write, as in a union.
    chosen.rebuiltPasswordKey = pair.lastSync.getPasswordKeyId();
    const WriteDigests* localList = descent.rebuiltLocal ? &*descent.rebuiltLocal : nullptr;
    const RebuiltCards leftOut =
        pair.lastSync.rebuildBase(pair.local, pair.remote, *descent.rebuilt, evidence && !descent.staleBase,
                                  descent.rebuiltAsFolderHeld, localList);
    chosen.recordedDigests = StoredDigests::ofSides(localList ? localList->digests() : descent.rebuilt->digests(),
                                                    descent.rebuilt->digests());
    // With no record of the link, a card left out would read as changed on both sides where one
    // side alone may have: the union, warned, as on any first sync past a write both took. A card
    // one side deleted, left out, would read as added on the other: record or none, the union says
    // so. Not where the copy is just as the local wallet's line read it: its cards as read fill the base.
    if (((leftOut == RebuiltCards::HeldByBothLeftOut && pair.lastSync.wasCreated()) ||
         leftOut == RebuiltCards::HeldByOneUnproven) &&
        !descent.lineHeldRead) {
        descent.ancestry = Ancestry::NoEvidence;
        chosen.recordedDigests.reset();
    }
}

} // namespace

ChosenBase chooseBase(MergingPair& pair, const OpenedPair& opened)
{
    WalletView& local = pair.local;
    WalletView& remote = pair.remote;
    LastSyncView& lastSync = pair.lastSync;
    const std::optional<DescentEvidence>& evidence = opened.evidence;
    const CopyMarks& localMarks = opened.localMarks;
    ChosenBase chosen;
    Descent& descent = chosen.descent;
    descent.ancestry = Ancestry::LastBase;
    if (!opened.otherWallet && opened.localShown)
        descent = findAncestry(lastSync, remote, localMarks);
    if (!opened.otherWallet && opened.localShown && evidence)
        mergeAgainstLastWhereCopyAsLeft(lastSync, remote, *evidence, descent);
    takeBaseOfTakenState(pair, opened, chosen);
    std::optional<WriteDigests> lastLeftAsRead;
    if (!opened.otherWallet && opened.localShown && evidence)
        lastLeftAsRead = lastLeftAsCopysLineRead(lastSync, remote, *evidence, descent);
    const Ancestry ancestry = descent.ancestry;
    // The digests kept with the base the merge is against (another link's too: a sync carries each
    // record as it is, so a record that differs from that file's was saved since that state); for a
    // card the base in force gave it, those kept with that base.
    const std::optional<StoredDigests> lastDigests = lastSync.recordedDigests();
    std::optional<StoredDigests>& recordedDigests = chosen.recordedDigests;
    recordedDigests = ancestry == Ancestry::LastBase ? lastDigests
                      : ancestry == Ancestry::EarlierBase || ancestry == Ancestry::OtherLinkBase
                          ? LastSyncView::digestsIn(descent.earlierPath, lastSync.keepsFileSections())
                          : std::nullopt;
    std::optional<WriteDigests> written;
    if (ancestry == Ancestry::EarlierBase) {
        const CardIds held = adoptEarlierBase(
            lastSync, remote, descent, evidence && evidence->knowsLocal && evidence->localDescends(localMarks),
            descent.linesReadChanged || localsLineReadChanged(localMarks, descent.knownMark) || lastLeftAsRead
                ? &written
                : nullptr);
        for (const int64_t id : held)
            if (recordedDigests)
                recordedDigests->takeFrom(lastDigests, id);
        // Merged against one of two states both sides hold, what only the other changed would read
        // as a change of one side: the merge of both is the base, or the run warns.
        if (!descent.apartPath.empty() &&
            !mergeApartBases(lastSync, local, remote, descent.apartPath, descent.commonPath, recordedDigests))
            descent.newerStateNotKept = true;
    }
    if (ancestry == Ancestry::OtherLinkBase)
        lastSync.adoptOtherLinkBase(descent.earlierPath, !descent.staleBase);
    lastSync.getCommitCounts(chosen.storedLocal, chosen.storedRemote);
    pair.qaLog.logCommitCounts(chosen.storedLocal, chosen.storedRemote, local.getCommitCount(),
                               remote.getCommitCount());
    if (ancestry == Ancestry::CopyIsBase || ancestry == Ancestry::LocalIsBase) {
        WalletView& base = ancestry == Ancestry::CopyIsBase ? remote : local;
        lastSync.takeBaseFrom(base, evidence && !descent.staleBase);
        if (ancestry == Ancestry::CopyIsBase)
            pair.log.logMergedAgainstCopy(remote.getLocationPath().c_str());
        else if (chosen.localTaken)
            pair.log.logMergedAgainstTakenLocal(remote.getLocationPath().c_str());
        else
            pair.log.logMergedAgainstLocal(remote.getLocationPath().c_str(), lastSync.wasCreated());
        recordedDigests = digestsOfCopy(base);
    }
    copyReadInLocalsLine(pair, localMarks, descent, written);
    if (ancestry == Ancestry::RebuiltBase)
        adoptRebuiltBase(pair, evidence.has_value(), chosen);
    // A card kept in both versions there is told as past that change.
    if (lastLeftAsRead)
        if (std::optional<WriteDigests> write =
                asTheWriteLeftIt(written, LastSyncView::digestsIn(descent.earlierPath, lastSync.keepsFileSections()))) {
            descent.changedWrite = std::move(write);
            descent.changedRead = std::move(lastLeftAsRead);
        }
    const std::optional<WriteAndSides> sides =
        descent.linesReadChanged ? writeAndSides(pair, descent, std::move(written)) : std::nullopt;
    chosen.baseUnproven = readPastBothLines(pair, localMarks, descent, sides);
    takeCardsAsRead(pair, chosen);
    chosen.resaved = resavedSinceLastSync(local, remote, lastSync, recordedDigests);
    return chosen;
}

} // namespace Sync
