#include "sync/descent/WriterCounts.h"

#include "sync/descent/StoredWords.h"

#include "walletdb/UniqueId.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kCountsTag[4] = {'K', 'C', 'V', '1'};
constexpr uint8_t kMarksTag[4] = {'K', 'C', 'W', '1'};
constexpr size_t kEntrySize = 16;
// Writer, the count the mark belongs to, mark: a version that rewrites only the counts leaves
// marks behind whose counts no longer match, and those count as unknown.
constexpr size_t kMarkEntrySize = 24;
// Tag, the newest mark of the file, how many writers; each: writer, count, how many marks below (in
// two bytes; one in the first layout, which held at most 128), the low four bytes of each.
constexpr uint8_t kLinesTag[4] = {'K', 'C', 'H', '2'};
constexpr uint8_t kOneByteLinesTag[4] = {'K', 'C', 'H', '1'};
constexpr size_t kLinesHeaderSize = 4 + 8 + 2;
constexpr int kLineDepthBytes = 2;
constexpr int kLineMarkBytes = 4;
constexpr size_t kLineMarkSize = kLineMarkBytes;

uint32_t lowBytes(uint64_t mark) { return static_cast<uint32_t>(mark); }

size_t countIn(const uint8_t* header) { return header[4] | size_t(header[5]) << 8; }

} // namespace

WriterCounts WriterCounts::fromBytes(const uint8_t* bytes, size_t size, size_t& used)
{
    used = 0;
    WriterCounts counts;
    if (size < kHeaderSize || std::memcmp(bytes, kCountsTag, sizeof kCountsTag) != 0)
        return counts;
    const size_t writers = countIn(bytes);
    if (writers > kMaxWriters || size < kHeaderSize + writers * kEntrySize)
        return counts;
    for (size_t i = 0; i < writers; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * kEntrySize;
        const uint64_t writer = readStoredWord(entry), count = readStoredWord(entry + 8);
        // Ids are never 0 and a writer is listed once: anything else is not counts.
        if (writer == 0 || count == 0 || !counts.m_counts.emplace(writer, Entry{count, 0}).second)
            return {};
    }
    used = kHeaderSize + writers * kEntrySize;
    const uint8_t* marks = bytes + used;
    const size_t left = size - used;
    if (left < kHeaderSize || std::memcmp(marks, kMarksTag, sizeof kMarksTag) != 0)
        return counts;
    const size_t marked = countIn(marks);
    if (marked > kMaxWriters || left < kHeaderSize + marked * kMarkEntrySize) {
        used = 0;
        return {};
    }
    used += kHeaderSize + marked * kMarkEntrySize;
    for (size_t i = 0; i < marked; ++i) {
        const uint8_t* entry = marks + kHeaderSize + i * kMarkEntrySize;
        const auto found = counts.m_counts.find(readStoredWord(entry));
        if (found != counts.m_counts.end() && found->second.count == readStoredWord(entry + 8))
            found->second.mark = readStoredWord(entry + 16);
    }
    return counts;
}

std::vector<uint8_t> WriterCounts::toBytes() const
{
    std::vector<uint8_t> bytes(kCountsTag, kCountsTag + sizeof kCountsTag);
    bytes.push_back(static_cast<uint8_t>(m_counts.size()));
    bytes.push_back(static_cast<uint8_t>(m_counts.size() >> 8));
    size_t marked = 0;
    for (const auto& [writer, entry] : m_counts) {
        appendStoredWord(bytes, writer);
        appendStoredWord(bytes, entry.count);
        marked += entry.mark != 0;
    }
    // Always written, so that no marks a shorter write left behind are read as these.
    bytes.insert(bytes.end(), kMarksTag, kMarksTag + sizeof kMarksTag);
    bytes.push_back(static_cast<uint8_t>(marked));
    bytes.push_back(static_cast<uint8_t>(marked >> 8));
    for (const auto& [writer, entry] : m_counts) {
        if (entry.mark == 0)
            continue;
        appendStoredWord(bytes, writer);
        appendStoredWord(bytes, entry.count);
        appendStoredWord(bytes, entry.mark);
    }
    return bytes;
}

std::vector<uint8_t> WriterCounts::lineBytes(uint64_t newest) const
{
    const size_t lined = static_cast<size_t>(
        std::count_if(m_counts.begin(), m_counts.end(), [](const auto& entry) { return entry.second.lined; }));
    if (lined == 0 || newest == 0)
        return {};
    const size_t depth = std::min(kLineDepth, kMaxLineMarks / lined);
    std::vector<uint8_t> bytes(kLinesTag, kLinesTag + sizeof kLinesTag);
    appendStoredWord(bytes, newest);
    appendStoredWord(bytes, lined, 2);
    for (const auto& [writer, entry] : m_counts) {
        if (!entry.lined)
            continue;
        const size_t kept = std::min(depth, entry.below.size());
        appendStoredWord(bytes, writer);
        appendStoredWord(bytes, entry.count);
        appendStoredWord(bytes, kept, kLineDepthBytes);
        for (size_t i = 0; i < kept; ++i)
            appendStoredWord(bytes, entry.below[i], kLineMarkBytes);
    }
    return bytes;
}

WriterCounts WriterCounts::withLinesFrom(const uint8_t* bytes, size_t size, uint64_t newest, size_t& used) const
{
    used = 0;
    if (newest == 0 || !startsLines(bytes, size) || size < kLinesHeaderSize || readStoredWord(bytes + 4) != newest)
        return *this;
    const int depthBytes = std::memcmp(bytes, kLinesTag, sizeof kLinesTag) == 0 ? kLineDepthBytes : 1;
    const size_t lineHeaderSize = 8 + 8 + size_t(depthBytes);
    const size_t writers = static_cast<size_t>(readStoredWord(bytes + 12, 2));
    if (writers > m_counts.size())
        return *this;
    WriterCounts lined = *this;
    size_t at = kLinesHeaderSize, marks = 0;
    for (size_t i = 0; i < writers; ++i) {
        if (size < at + lineHeaderSize)
            return *this;
        const uint64_t writer = readStoredWord(bytes + at), count = readStoredWord(bytes + at + 8);
        const size_t depth = static_cast<size_t>(readStoredWord(bytes + at + 16, depthBytes));
        at += lineHeaderSize;
        marks += depth;
        const auto found = lined.m_counts.find(writer);
        if (depth > kLineDepth || marks > kMaxLineMarks || size < at + depth * kLineMarkSize ||
            found == lined.m_counts.end() || found->second.lined)
            return *this;
        // Marks below a count the file no longer holds (a version that keeps none raised it) are not
        // that count's.
        if (found->second.count == count && depth < count) {
            found->second.lined = true;
            for (size_t m = 0; m < depth; ++m)
                found->second.below.push_back(
                    static_cast<uint32_t>(readStoredWord(bytes + at + m * kLineMarkSize, kLineMarkBytes)));
        }
        at += depth * kLineMarkSize;
    }
    used = at;
    return lined;
}

bool WriterCounts::startsLines(const uint8_t* bytes, size_t size)
{
    return size >= sizeof kLinesTag && (std::memcmp(bytes, kLinesTag, sizeof kLinesTag) == 0 ||
                                        std::memcmp(bytes, kOneByteLinesTag, sizeof kOneByteLinesTag) == 0);
}

std::vector<uint64_t> WriterCounts::writers() const
{
    std::vector<uint64_t> ids;
    ids.reserve(m_counts.size());
    for (const auto& [writer, entry] : m_counts)
        ids.push_back(writer);
    return ids;
}

uint64_t WriterCounts::countOf(uint64_t writer) const
{
    const auto found = m_counts.find(writer);
    return found == m_counts.end() ? 0 : found->second.count;
}

uint64_t WriterCounts::markOf(uint64_t writer) const
{
    const auto found = m_counts.find(writer);
    return found == m_counts.end() ? 0 : found->second.mark;
}

bool WriterCounts::lineNames(uint64_t writer, uint64_t count, uint64_t mark) const
{
    const auto found = m_counts.find(writer);
    if (found == m_counts.end() || mark == 0 || count == 0 || count >= found->second.count)
        return false;
    const Entry& entry = found->second;
    const size_t below = entry.count - count - 1;
    return below < entry.below.size() && entry.below[below] != 0 && entry.below[below] == lowBytes(mark);
}

bool WriterCounts::includes(const WriterCounts& earlier) const
{
    return std::all_of(earlier.m_counts.begin(), earlier.m_counts.end(),
                       [&](const auto& entry) { return countOf(entry.first) >= entry.second.count; });
}

uint64_t WriterCounts::writesSince(const WriterCounts& earlier) const
{
    uint64_t writes = 0;
    for (const auto& [writer, entry] : m_counts)
        writes += entry.count - std::min(entry.count, earlier.countOf(writer));
    return writes;
}

bool WriterCounts::marksEveryRiseSince(const WriterCounts& earlier) const
{
    return std::all_of(m_counts.begin(), m_counts.end(), [&](const auto& entry) {
        return entry.second.count <= earlier.countOf(entry.first) || entry.second.mark != 0;
    });
}

bool WriterCounts::follows(const WriterCounts& earlier) const
{
    // The same count set by another write (a writer id two computers write under) holds less; where
    // either mark is unknown, nothing shows that it is the same write. A count that rose may have
    // risen on another computer's line of that writer: only the mark of the earlier count in its line
    // shows, and where its line is not kept that far back, nothing does. A mark a version that keeps
    // counts without their marks left unknown, there or in the earlier counts, is taken as before.
    // Where the earlier count's line was known and a later count with its mark has none, a version
    // that keeps marks but no lines wrote since, perhaps that very rise: a copied home of that
    // version numbers its writes on past the original's as this version's does.
    return includes(earlier) && std::all_of(earlier.m_counts.begin(), earlier.m_counts.end(), [&](const auto& entry) {
               return showsOf(m_counts.find(entry.first)->second, entry.second) == Shows::Held;
           });
}

bool WriterCounts::risePastTheirLinesSince(const WriterCounts& earlier) const
{
    if (!includes(earlier))
        return false;
    bool beyond = false;
    for (const auto& [writer, entry] : earlier.m_counts) {
        const Shows shows = showsOf(m_counts.find(writer)->second, entry);
        if (shows == Shows::Other)
            return false;
        beyond = beyond || shows == Shows::Beyond;
    }
    return beyond;
}

WriterCounts::Shows WriterCounts::showsOf(const Entry& later, const Entry& earlier)
{
    const uint64_t mark = earlier.mark;
    if (later.count == earlier.count)
        return mark != 0 && later.mark == mark ? Shows::Held : Shows::Other;
    if (!later.lined)
        return !earlier.lined || later.mark == 0 ? Shows::Held : Shows::Other;
    const size_t below = later.count - earlier.count - 1;
    if (below >= later.below.size())
        return Shows::Beyond;
    return mark == 0 || later.below[below] == 0 || later.below[below] == lowBytes(mark) ? Shows::Held : Shows::Other;
}

WriterCounts WriterCounts::after(uint64_t writer, uint64_t count, uint64_t mark) const
{
    WriterCounts next = *this;
    const Entry before = next.m_counts[writer];
    // Numbered past the count it was made on, nothing shows which writes lie between.
    Entry& written = next.m_counts[writer] = Entry{count, mark, true};
    if (before.count != 0 && before.count + 1 == count) {
        written.below.push_back(lowBytes(before.mark));
        written.below.insert(written.below.end(), before.below.begin(),
                             before.below.begin() + long(std::min(before.below.size(), kLineDepth - 1)));
    }
    while (next.m_counts.size() > kMaxWriters) {
        auto least = next.m_counts.end();
        for (auto entry = next.m_counts.begin(); entry != next.m_counts.end(); ++entry)
            if (entry->first != writer && (least == next.m_counts.end() || entry->second.count < least->second.count))
                least = entry;
        next.m_counts.erase(least);
    }
    return next;
}

WriterCounts WriterCounts::joinedWith(const WriterCounts& other) const
{
    WriterCounts joined = *this;
    for (const auto& [writer, entry] : other.m_counts) {
        Entry& mine = joined.m_counts[writer];
        if (entry.count > mine.count || (entry == mine && entry.mark != 0 && entry.lined &&
                                         (!mine.lined || entry.below.size() > mine.below.size())))
            mine = entry;
    }
    return joined;
}

WriterCounts WriterCounts::without(uint64_t writer) const
{
    WriterCounts rest = *this;
    rest.m_counts.erase(writer);
    return rest;
}

bool WriterCounts::operator==(const WriterCounts& other) const { return m_counts == other.m_counts; }

uint64_t WriterCounts::newWriter()
{
    uint64_t writer = 0;
    while (writer == 0)
        writer = DBWallet::newUniqueId();
    return writer;
}

} // namespace Sync
