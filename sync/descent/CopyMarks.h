#pragma once
#include "sync/descent/AlikeStates.h"
#include "sync/descent/CarriedMarks.h"
#include "sync/descent/CopyOrigins.h"
#include "sync/descent/FreshWriters.h"
#include "sync/descent/LineReads.h"
#include "sync/descent/PastStates.h"
#include "sync/descent/StoredListPart.h"
#include "sync/descent/TakenWalletStates.h"
#include "sync/descent/UnrecordedWallets.h"
#include "sync/descent/WriteDigests.h"
#include "sync/descent/WriterCounts.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sync {

// One write of a wallet file at a location: its random mark, and who wrote it as which of its
// writes (WriterCounts).
struct CopyWrite {
    uint64_t mark = 0;
    uint64_t writer = 0;
    uint64_t count = 0;
    // The counts the writer has shown the file to hold (those of the base it descends from): a file
    // whose counts a version that keeps only marks wrote over gets them back.
    WriterCounts known;
    // The conflict copies the file holds after the write.
    CopyOrigins origins;
    // The newest mark of a copy the write took in whole (a local wallet's write takes the copy at
    // the location as the merge read it): the file holds that copy's state from then on.
    uint64_t taken = 0;
    // Marks of other files' states the write carries in (CarriedMarks), the newest first.
    std::vector<uint64_t> carried{};
    // Which states hold the same cards as which (AlikeStates), the write's own first.
    AlikeStates alike{};
    // Which writer ids were taken in place of a shared one (FreshWriters), the id taken last first.
    FreshWriters fresh{};
    // The newest mark of a copy whose very cards the write holds (a local wallet's merge that took
    // nothing into the copy as read); 0 when none.
    uint64_t sameCardsAs = 0;
    // The write put another file's cards in place of the file's own: the file no longer holds the
    // states its earlier marks, counts and carried marks show.
    bool replaces = false;
    // The digests the copy taken in (`taken`) kept of its own write's cards, where it held just
    // what that write left: the cards of the state the write made this file descend from. Or, where
    // that copy is this file's own newest state, those of an earlier copy it took in (its own mark).
    std::optional<WriteDigests> takenDigests{};
    // The writes of the line read changed without a mark that the write holds (LineReads): joined
    // with the file's own list, or in its place where `lineReadsWhole` (the file now holds another's
    // cards whole, a one-way copy).
    LineReads lineReads{};
    bool lineReadsWhole = false;
    // The wallets changed since their newest write that syncs with no record of the location wrote
    // into the file's line (a local wallet keeps those its own such syncs wrote from, for a write of
    // its whose copy was never committed).
    UnrecordedWallets unrecorded{};
    // A local wallet's write that took a copy a writer that adds no mark had changed since its newest
    // write (`taken`): that copy's cards as read, which the list of that write (`takenDigests`) is not.
    // Also a later write that keeps that same list (one that took nothing in keeps both).
    std::optional<WriteDigests> takenAsRead{};
    // A local wallet's write past a state it had changed since: that state, put in front of the
    // wallet's own list of such states (PastStates).
    PastStates::State pastState{};
    // A location's write that took in a local wallet changed since its newest write: that wallet's state
    // as read, put in front of the file's list of such states (TakenWalletStates).
    TakenWalletStates::State takenState{};
};

// Which uploads a wallet file at a location descends from. Every sync that writes the file puts a
// new random mark in front of the marks the file had (the newest first, at most kKept), so a
// later copy made from it still holds the mark, and a copy made apart (a file-sync service's
// other replica) does not; and it raises its own count among the file's writer counts, which
// follow the marks and which versions that keep only marks leave as they were; then which of its
// cards are conflict copies (CopyOrigins), a list every write puts down whole, so that a shorter one
// never leaves an older one's entries behind to be read; then the marks of other files' states it
// holds (CarriedMarks), and which states hold the same cards (AlikeStates), then the marks of the
// counts below each writer's (WriterCounts), and which writer ids were taken in place of a shared
// one (FreshWriters); after the newest write's commit count and lists of cards, which writes of the
// line a writer read changed without a mark (LineReads). Kept in the file's
// extra settings section, which the wallet engine carries through every change, which the
// location's wallet leaves unused and which other programs pass over.
class CopyMarks {
public:
    static constexpr size_t kKept = 64;
    // The most bytes the marks take in the file.
    static constexpr size_t kMaxMarkBytes = 6 + kKept * 8;
    // The most bytes the commit count of the newest write takes.
    static constexpr size_t kCommittedAtBytes = kListPartHeaderSize + 12;
    // The most bytes the marks, the writer counts, the conflict copies and the lists of cards take
    // (the write's and the copy's it took, and the headers and files of each).
    static constexpr size_t kMaxBytes =
        kMaxMarkBytes + WriterCounts::kMaxBytes + CopyOrigins::kMaxBytes + CarriedMarks::kMaxBytes +
        AlikeStates::kMaxBytes + WriterCounts::kMaxLineBytes + FreshWriters::kMaxBytes + kCommittedAtBytes +
        6 * WriteDigests::kMaxBytes + LineReads::kMaxBytes + UnrecordedWallets::kMaxBytes +
        3 * WriteDigests::kMaxBytes + PastStates::kMaxBytes + TakenWalletStates::kMaxBytes;
    // How many of its newest marks a wallet's write carries into another file.
    static constexpr size_t kCarriedOwn = 16;

    // The marks stored in these bytes; none when they are not marks (an older file, or a section
    // that holds something else).
    static CopyMarks fromBytes(const uint8_t* bytes, size_t size);
    std::vector<uint8_t> toBytes() const;

    bool empty() const { return m_marks.empty(); }
    // The mark of the last write; 0 when there is none.
    uint64_t newest() const { return m_marks.empty() ? 0 : m_marks.front(); }
    bool contains(uint64_t mark) const;
    // Whether the file holds the state marked `mark`: one of its own writes, or one it carries.
    bool holds(uint64_t mark) const { return contains(mark) || m_carried.contains(mark); }
    // The marks, the newest first.
    const std::vector<uint64_t>& marks() const { return m_marks; }
    const CarriedMarks& carried() const { return m_carried; }
    // Which states are known to hold the same cards; none in a file of an older version.
    const AlikeStates& alike() const { return m_alike; }
    // Which writer ids were taken in place of a shared one; none in a file of an older version.
    const FreshWriters& fresh() const { return m_fresh; }
    // Which wallets changed since their newest write syncs with no record wrote into the file's line
    // (UnrecordedWallets); none in a file of an older version.
    const UnrecordedWallets& unrecorded() const { return m_unrecorded; }
    // A local wallet's own earlier states it had changed since when a sync next wrote it (PastStates);
    // none in a file of an older version.
    const PastStates& past() const { return m_past; }
    // The local wallets' states changed since their newest write that writes of the file's line took in
    // (TakenWalletStates); none in a file of an older version.
    const TakenWalletStates& takenStates() const { return m_takenStates; }
    // What a sync's write of this local wallet puts in front of that list: its newest state, where it
    // changed since.
    PastStates::State pastStateToKeep() const;
    // What a write from this wallet carries into another file: its newest marks, then those it carries.
    std::vector<uint64_t> carriedOnward() const;
    // What a wallet that takes this copy in carries from it besides its newest mark: the marks it
    // carries, then its earlier ones (the copy's earlier writes, which the wallet holds as the copy does).
    std::vector<uint64_t> carriedWhenTaken() const;
    // The newest of these marks that `other` holds too (the newest write both descend from, as far
    // as the marks go back); 0 when none.
    uint64_t newestAlsoIn(const CopyMarks& other) const;
    // Whether `mark` is among these marks and newer than `than` (which is older, or not among them).
    bool isNewer(uint64_t mark, uint64_t than) const;
    // The writer counts behind the marks; none when the file has none (written by a version that
    // keeps only marks, over the counts' place).
    const WriterCounts& counts() const { return m_counts; }
    // The conflict copies among the file's cards; none in a file of an older version.
    const CopyOrigins& origins() const { return m_origins; }
    // The file's commit count once the write of its newest mark was committed; none where that write
    // kept none (a version that keeps none wrote last).
    std::optional<uint32_t> committedAt() const { return m_committedAt; }
    // The newest mark of a copy whose very cards the write of the newest mark holds; 0 when none.
    uint64_t sameCardsAs() const { return m_sameCardsAs; }
    // The digests of the cards' records the write of the newest mark left; none where it kept none
    // (a version that keeps none wrote last, or too many cards).
    const std::optional<WriteDigests>& writeDigests() const { return m_writeDigests; }
    // The digests of the cards of the copy the write of the newest mark took in (or of the newest
    // other copy, where it took its own state back in), as that copy's own write kept them
    // (`CopyWrite::takenDigests`); none where it kept none.
    const std::optional<WriteDigests>& takenDigests() const { return m_takenDigests; }
    // The writes of the file's line that a writer read changed without a mark, with the cards it read;
    // none in a file of an older version.
    const LineReads& lineReads() const { return m_lineReads; }
    // The cards of the changed copy the write of the newest mark took in, as it read them (its newest
    // write's mark, headers and files too); none where it took none, or in a file of an older version.
    const std::optional<WriteDigests>& takenAsRead() const { return m_takenAsRead; }
    // These marks with the digests of the records their newest write leaves, of their headers and of
    // their files.
    CopyMarks withWriteDigests(std::map<int64_t, uint32_t> digests,
                               std::optional<std::map<int64_t, uint32_t>> headers = std::nullopt,
                               std::optional<std::map<int64_t, uint32_t>> files = std::nullopt) const;
    // These marks as stored by a write the file's commit count is `count` after.
    CopyMarks committedAs(uint32_t count) const;
    // These marks as read from a file whose commit count is `count`.
    CopyMarks readAt(uint32_t count) const;
    // A writer that adds no mark (the program opening the file on its own, another version, another
    // tool) changed the file since the write of its newest mark: its cards are not that write's.
    bool changedSinceNewest() const { return m_committedAt && m_readAt && *m_committedAt != *m_readAt; }
    // The file holds just what the write of its newest mark left in it.
    bool unchangedSinceNewest() const { return m_committedAt && m_readAt && *m_committedAt == *m_readAt; }
    // These marks after a write marked `mark`, the counts and copies as they were.
    CopyMarks after(uint64_t mark) const;
    // These marks, counts and copies after the write.
    CopyMarks after(const CopyWrite& write) const;
    // A mark no other write has.
    static uint64_t newMark();

private:
    // The parts after the write's own digests (which end at `takenAt`): the copy's taken, then the
    // extra lists. Answers where the last of them ends.
    size_t readDigestsAfter(const uint8_t* bytes, size_t size, size_t takenAt);
    void appendDigests(std::vector<uint8_t>& bytes) const;

    std::vector<uint64_t> m_marks;
    WriterCounts m_counts;
    CopyOrigins m_origins;
    CarriedMarks m_carried;
    AlikeStates m_alike;
    FreshWriters m_fresh;
    UnrecordedWallets m_unrecorded;
    PastStates m_past;
    TakenWalletStates m_takenStates;
    std::optional<uint32_t> m_committedAt;
    uint64_t m_sameCardsAs = 0;
    std::optional<WriteDigests> m_writeDigests, m_takenDigests, m_takenAsRead;
    LineReads m_lineReads;
    // The commit count of the file these marks were read from; none for marks not read from a file.
    std::optional<uint32_t> m_readAt;
};

} // namespace Sync
