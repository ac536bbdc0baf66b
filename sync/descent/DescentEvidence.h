#pragma once
#include "sync/descent/CopyMarks.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace Sync {

// What shows that a copy at a location descends from the one this computer last wrote or read
// there: that copy's newest mark and writer counts (CopyMarks), kept inside the last-sync copy
// (after its commit counts, in the same settings section) so that the base and the evidence about
// it are committed together and no stop or lost record can part them. Also which writer this
// computer's link is, whether it wrote that copy, and when.
struct DescentEvidence {
    // The last-sync copy's commit counts it was written with: a version that rewrites only the
    // counts leaves evidence that no longer matches them, and that is taken as none.
    uint32_t counts[2] = {0, 0};
    // This computer's link with the location, as a writer of its file (WriterCounts).
    uint64_t writer = 0;
    // This computer wrote the copy (uploaded it) rather than only read it.
    bool wroteCopy = false;
    // When, in seconds since 1970.
    int64_t time = 0;
    // The copy's newest mark (0 when it had none) and its writer counts, with the marks below them
    // ("KCH2", after the local part).
    uint64_t copyMark = 0;
    WriterCounts copyCounts;
    // The local wallet's newest mark and counts right after the pair's commit ("KDL1", after the
    // copy's counts): a local wallet restored from a backup or copied from elsewhere lacks them.
    // Not known in evidence an older version wrote.
    bool knowsLocal = false;
    uint64_t localMark = 0;
    WriterCounts localCounts;

    std::vector<uint8_t> toBytes() const;
    // Nothing for bytes that are not evidence, or evidence cut short.
    static std::optional<DescentEvidence> fromBytes(const uint8_t* bytes, size_t size);
    // As above, and how many bytes it took as stored: an earlier layout of a part takes other sizes
    // than this version writes it in, and what the section keeps after the evidence starts there.
    static std::optional<DescentEvidence> fromBytes(const uint8_t* bytes, size_t size, size_t& used);

    // Whether a copy with these marks holds the copy this evidence names. Where a writer that keeps
    // no marks really writes the file (`writersWithoutMarks`: a phone's own program), a copy
    // without marks, or one this evidence saw without, follows as it always did; anywhere else a
    // file without marks was put there from elsewhere (a backup of a local wallet, say) and
    // descends from nothing shown.
    // Either proof counts: the copy holds the evidence's mark, or its counts follow the evidence's
    // (unless `countsTrusted` is false: this writer's id was found written by another computer).
    bool isAncestorOf(const CopyMarks& copy, bool writersWithoutMarks, bool countsTrusted = true) const;
    // Whether the local wallet with these marks descends from the one this evidence names.
    bool localDescends(const CopyMarks& local) const;
    // Whether only the depth of the record of writes keeps the copy (or the local wallet) from being
    // shown to descend from the one this evidence names: it holds more writes since than the marks
    // below its counts reach back through, and nothing it keeps names another line of writes.
    bool copyPastItsRecord(const CopyMarks& copy) const;
    bool localPastItsRecord(const CopyMarks& local) const;
    // Whether another computer wrote the copy under this evidence's writer id (a home or sync data
    // folder copied to it), or may have: the copy's count of this writer is this computer's last but
    // set by another write, or another count set by a write whose mark (unknown, or known) the local
    // wallet, which takes each write's mark before the copy does, is not shown to hold.
    bool writerSharedIn(const CopyMarks& copy, const CopyMarks& local) const;
    // Whether the copy counts as many writes of this evidence's writer as it did, but neither that
    // count's mark (unknown: a version that keeps counts without their marks wrote the copy) nor the
    // copy's marks show the write this evidence names there: another computer writing under this id
    // (a copied home) may have reached the same count apart, so the counts prove nothing.
    bool ownCountUnshownIn(const CopyMarks& copy) const;
    // Whether this evidence is older than the state both sides now hold: a write of the link's
    // writer made after it reached both the local wallet and the copy (the sync data folder put back
    // from a backup, say). The base it is kept with is then not the latest state both had.
    bool staleFor(const CopyMarks& local, const CopyMarks& copy, uint64_t linkWriter) const;
    // Whether the local wallet holds a later write of this link than the local part names, which the
    // copy does not hold: a sync since whose record is lost (the sync data folder put back, or a stop
    // before the record), and whose write never reached the copy.
    bool localSyncUnseenBy(const CopyMarks& local, const CopyMarks& copy) const;
    // Whether a state both sides hold is newer than the one this evidence names: the copy's newest
    // write that the local wallet holds too (wrote, or took in a merge) comes after this evidence's
    // copy in the copy's marks, or a write of this link's writer (or of the evidence's own) came
    // after it (staleFor).
    bool olderThanShared(const CopyMarks& local, const CopyMarks& copy, uint64_t linkWriter) const;
    // Whether a file holds the write of `writer` marked `mark`.
    static bool holdsWrite(const CopyMarks& file, uint64_t writer, uint64_t mark);

    static constexpr size_t kMaxBytes = 37 + 20 + 2 * WriterCounts::kMaxBytes + WriterCounts::kMaxLineBytes;
};

} // namespace Sync
