#include "sync/descent/DescentEvidence.h"

#include "sync/descent/StoredWords.h"

#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kEvidenceTag[4] = {'K', 'D', 'E', '1'};
// Tag, flags, the two counts, writer, time, mark.
constexpr size_t kFixedSize = 4 + 1 + 8 + 8 + 8 + 8;
constexpr uint8_t kWroteCopy = 1;
constexpr uint8_t kLocalTag[4] = {'K', 'D', 'L', '1'};
// Tag, the two counts again (what a version that rewrites the evidence without it leaves behind no
// longer matches them), the local wallet's newest mark.
constexpr size_t kLocalFixedSize = 4 + 8 + 8;

} // namespace

static_assert(kFixedSize == 37);

std::vector<uint8_t> DescentEvidence::toBytes() const
{
    std::vector<uint8_t> bytes(kEvidenceTag, kEvidenceTag + sizeof kEvidenceTag);
    bytes.push_back(wroteCopy ? kWroteCopy : 0);
    appendStoredWord(bytes, counts[0], 4);
    appendStoredWord(bytes, counts[1], 4);
    appendStoredWord(bytes, writer, 8);
    appendStoredWord(bytes, static_cast<uint64_t>(time), 8);
    appendStoredWord(bytes, copyMark, 8);
    const std::vector<uint8_t> counted = copyCounts.toBytes();
    bytes.insert(bytes.end(), counted.begin(), counted.end());
    if (knowsLocal) {
        bytes.insert(bytes.end(), kLocalTag, kLocalTag + sizeof kLocalTag);
        appendStoredWord(bytes, counts[0], 4);
        appendStoredWord(bytes, counts[1], 4);
        appendStoredWord(bytes, localMark, 8);
        const std::vector<uint8_t> local = localCounts.toBytes();
        bytes.insert(bytes.end(), local.begin(), local.end());
    }
    // Last, so older versions find the local part where they look: a merge's write that carries
    // these counts carries the marks below them too.
    const std::vector<uint8_t> lines = copyCounts.lineBytes(copyMark);
    bytes.insert(bytes.end(), lines.begin(), lines.end());
    return bytes;
}

std::optional<DescentEvidence> DescentEvidence::fromBytes(const uint8_t* bytes, size_t size)
{
    size_t used = 0;
    return fromBytes(bytes, size, used);
}

std::optional<DescentEvidence> DescentEvidence::fromBytes(const uint8_t* bytes, size_t size, size_t& stored)
{
    stored = 0;
    if (size < kFixedSize || std::memcmp(bytes, kEvidenceTag, sizeof kEvidenceTag) != 0 ||
        (bytes[4] & ~kWroteCopy) != 0)
        return std::nullopt;
    DescentEvidence evidence;
    evidence.wroteCopy = bytes[4] & kWroteCopy;
    evidence.counts[0] = static_cast<uint32_t>(readStoredWord(bytes + 5, 4));
    evidence.counts[1] = static_cast<uint32_t>(readStoredWord(bytes + 9, 4));
    evidence.writer = readStoredWord(bytes + 13, 8);
    evidence.time = static_cast<int64_t>(readStoredWord(bytes + 21, 8));
    evidence.copyMark = readStoredWord(bytes + 29, 8);
    size_t used = 0;
    evidence.copyCounts = WriterCounts::fromBytes(bytes + kFixedSize, size - kFixedSize, used);
    // Every piece of evidence names its writer and carries counts, empty or not.
    if (evidence.writer == 0 || used == 0)
        return std::nullopt;
    const uint8_t* local = bytes + kFixedSize + used;
    const size_t left = size - kFixedSize - used;
    size_t localUsed = 0;
    if (left >= kLocalFixedSize && std::memcmp(local, kLocalTag, sizeof kLocalTag) == 0 &&
        readStoredWord(local + 4, 4) == evidence.counts[0] && readStoredWord(local + 8, 4) == evidence.counts[1]) {
        evidence.localCounts = WriterCounts::fromBytes(local + kLocalFixedSize, left - kLocalFixedSize, localUsed);
        evidence.localMark = readStoredWord(local + 12, 8);
        evidence.knowsLocal = localUsed != 0;
        if (evidence.knowsLocal)
            localUsed += kLocalFixedSize;
        else
            evidence.localCounts = {};
    }
    // Written with the evidence, the marks below its counts are whole or the evidence is damaged.
    size_t linesUsed = 0;
    evidence.copyCounts =
        evidence.copyCounts.withLinesFrom(local + localUsed, left - localUsed, evidence.copyMark, linesUsed);
    if (linesUsed == 0 && WriterCounts::startsLines(local + localUsed, left - localUsed))
        return std::nullopt;
    stored = kFixedSize + used + localUsed + linesUsed;
    return evidence;
}

bool DescentEvidence::isAncestorOf(const CopyMarks& copy, bool writersWithoutMarks, bool countsTrusted) const
{
    if (copy.empty() || (copyMark == 0 && copyCounts.empty()))
        return writersWithoutMarks;
    // A mark passes only from a file to its successors; the counts prove descent however many
    // writes came between, and a copy whose counts a version that keeps only marks wrote over
    // still has its newest marks.
    if (copy.contains(copyMark))
        return true;
    return countsTrusted && !copyCounts.empty() && !copy.counts().empty() && copy.counts().follows(copyCounts);
}

bool DescentEvidence::localDescends(const CopyMarks& local) const
{
    if (local.contains(localMark))
        return true;
    return !localCounts.empty() && !local.counts().empty() && local.counts().follows(localCounts);
}

bool DescentEvidence::copyPastItsRecord(const CopyMarks& copy) const
{
    return !copy.contains(copyMark) && copy.counts().risePastTheirLinesSince(copyCounts);
}

bool DescentEvidence::localPastItsRecord(const CopyMarks& local) const
{
    return knowsLocal && !local.contains(localMark) && local.counts().risePastTheirLinesSince(localCounts);
}

bool DescentEvidence::writerSharedIn(const CopyMarks& copy, const CopyMarks& local) const
{
    const uint64_t count = copy.counts().countOf(writer), mark = copy.counts().markOf(writer);
    const uint64_t own = copyCounts.countOf(writer), ownMark = copyCounts.markOf(writer);
    // The same count with a mark unknown proves nothing either way; the counts alone then never
    // prove descent (WriterCounts::follows).
    if (count == 0 || (count == own && (mark == 0 || ownMark == 0)))
        return false;
    if (count == own)
        return mark != ownMark;
    // Every write of this computer's puts its mark into the local wallet first: a later (or
    // another earlier) write of this writer that no mark shows to be this computer's is not. An
    // earlier one in the line of this computer's last write is its own, though the local wallet
    // may no longer hold its mark as its own (put back from before it, and merged since).
    return !holdsWrite(local, writer, mark) && !copyCounts.lineNames(writer, count, mark);
}

bool DescentEvidence::ownCountUnshownIn(const CopyMarks& copy) const
{
    const uint64_t own = copyCounts.countOf(writer);
    return own != 0 && copy.counts().countOf(writer) == own && copy.counts().markOf(writer) == 0 &&
           !holdsWrite(copy, writer, copyCounts.markOf(writer));
}

bool DescentEvidence::staleFor(const CopyMarks& local, const CopyMarks& copy, uint64_t linkWriter) const
{
    const uint64_t localCount = local.counts().countOf(linkWriter), localMark = local.counts().markOf(linkWriter);
    // The local wallet took a write of this link after this evidence, and the copy holds it, or
    // might (its mark unknown, the copy counting as many of this writer's writes).
    if (localCount > localCounts.countOf(linkWriter) &&
        (localMark == 0 ? copy.counts().countOf(linkWriter) > copyCounts.countOf(linkWriter)
                        : holdsWrite(copy, linkWriter, localMark)))
        return true;
    // The copy holds a write of this link after this evidence that the local wallet took too. Not one
    // the copy's marks show before this evidence's copy: a count the evidence lacks because a version
    // that keeps only marks wrote over the counts it read, carried forward since by a later write.
    const uint64_t copyCount = copy.counts().countOf(linkWriter), countMark = copy.counts().markOf(linkWriter);
    const bool shownBefore =
        countMark == this->copyMark || (copy.contains(countMark) && copy.isNewer(this->copyMark, countMark));
    return copyCount > copyCounts.countOf(linkWriter) && countMark != 0 && !shownBefore &&
           holdsWrite(local, linkWriter, countMark);
}

bool DescentEvidence::localSyncUnseenBy(const CopyMarks& local, const CopyMarks& copy) const
{
    const uint64_t count = local.counts().countOf(writer), mark = local.counts().markOf(writer);
    return knowsLocal && count > localCounts.countOf(writer) && mark != 0 && !holdsWrite(copy, writer, mark);
}

bool DescentEvidence::olderThanShared(const CopyMarks& local, const CopyMarks& copy, uint64_t linkWriter) const
{
    // Where the copy's marks no longer list this evidence's (its counts showed descent, through a
    // write that merged it in, or from beyond the marks kept), they cannot order the two.
    const uint64_t common = copy.newestAlsoIn(local);
    return (common && copy.contains(copyMark) && copy.isNewer(common, copyMark)) ||
           (linkWriter && staleFor(local, copy, linkWriter)) || (writer != linkWriter && staleFor(local, copy, writer));
}

bool DescentEvidence::holdsWrite(const CopyMarks& file, uint64_t writer, uint64_t mark)
{
    return mark != 0 && (file.contains(mark) || file.counts().markOf(writer) == mark);
}

} // namespace Sync
