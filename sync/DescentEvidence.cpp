#include "sync/DescentEvidence.h"

#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kTag[4] = {'K', 'D', 'E', '1'};
// Tag, flags, the two counts, writer, time, mark.
constexpr size_t kFixedSize = 4 + 1 + 8 + 8 + 8 + 8;
constexpr uint8_t kWroteCopy = 1;

uint64_t readLittle(const uint8_t* bytes, int size)
{
    uint64_t value = 0;
    for (int b = size - 1; b >= 0; --b)
        value = value << 8 | bytes[b];
    return value;
}

void appendLittle(std::vector<uint8_t>& bytes, uint64_t value, int size)
{
    for (int b = 0; b < size; ++b)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

} // namespace

static_assert(kFixedSize == 37);

std::vector<uint8_t> DescentEvidence::toBytes() const
{
    std::vector<uint8_t> bytes(kTag, kTag + sizeof kTag);
    bytes.push_back(wroteCopy ? kWroteCopy : 0);
    appendLittle(bytes, counts[0], 4);
    appendLittle(bytes, counts[1], 4);
    appendLittle(bytes, writer, 8);
    appendLittle(bytes, static_cast<uint64_t>(time), 8);
    appendLittle(bytes, copyMark, 8);
    const std::vector<uint8_t> counted = copyCounts.toBytes();
    bytes.insert(bytes.end(), counted.begin(), counted.end());
    return bytes;
}

std::optional<DescentEvidence> DescentEvidence::fromBytes(const uint8_t* bytes, size_t size)
{
    if (size < kFixedSize || std::memcmp(bytes, kTag, sizeof kTag) != 0 || (bytes[4] & ~kWroteCopy) != 0)
        return std::nullopt;
    DescentEvidence evidence;
    evidence.wroteCopy = bytes[4] & kWroteCopy;
    evidence.counts[0] = static_cast<uint32_t>(readLittle(bytes + 5, 4));
    evidence.counts[1] = static_cast<uint32_t>(readLittle(bytes + 9, 4));
    evidence.writer = readLittle(bytes + 13, 8);
    evidence.time = static_cast<int64_t>(readLittle(bytes + 21, 8));
    evidence.copyMark = readLittle(bytes + 29, 8);
    size_t used = 0;
    evidence.copyCounts = WriterCounts::fromBytes(bytes + kFixedSize, size - kFixedSize, used);
    // Every piece of evidence names its writer and carries counts, empty or not.
    if (evidence.writer == 0 || used == 0)
        return std::nullopt;
    return evidence;
}

bool DescentEvidence::isAncestorOf(const CopyMarks& copy, bool writersWithoutMarks) const
{
    if (copy.empty() || (copyMark == 0 && copyCounts.empty()))
        return writersWithoutMarks;
    // The counts prove descent however many writes came between; a copy whose counts a version
    // that keeps only marks wrote over still has its newest marks.
    if (!copyCounts.empty() && !copy.counts().empty())
        return copy.counts().includes(copyCounts);
    return copy.contains(copyMark);
}

} // namespace Sync
