/*
 * Keeps a write count and a mark for each writer id, and turns that table into bytes and back. The
 * bytes are a section of counts followed by a section of marks, each with its own tag and entry
 * number; the reader also takes counts that have no marks behind them. Comparisons treat a writer
 * missing from the table as count 0, and the strictest of them, follows, builds on includes and
 * then looks at the marks. Operations that change the table work on a copy and return it.
 */
#include "sync/WriterCounts.h"

#include "sync/StoredWords.h"

#include "walletdb/UniqueId.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kTag[4] = {'K', 'C', 'V', '1'};
constexpr uint8_t kMarksTag[4] = {'K', 'C', 'W', '1'};
constexpr size_t kEntrySize = 16;
// Writer, the count the mark belongs to, mark: a version that rewrites only the counts leaves
// marks behind whose counts no longer match, and those count as unknown.
constexpr size_t kMarkEntrySize = 24;

// The entry number sits behind the four tag bytes, low byte first: 2 then 1 reads as 2 + 256 =
// 258. The caller must have checked that a whole header is there.
size_t countIn(const uint8_t* header) { return header[4] | size_t(header[5]) << 8; }

} // namespace

WriterCounts WriterCounts::fromBytes(const uint8_t* bytes, size_t size, size_t& used)
{
    used = 0;
    WriterCounts counts;
    if (size < kHeaderSize || std::memcmp(bytes, kTag, sizeof kTag) != 0)
        return counts;
    const size_t writers = countIn(bytes);
    // Three writers, for instance, need 6 + 3 * 16 = 54 bytes; with fewer the answer is an empty
    // table and used stays 0.
    if (writers > kMaxWriters || size < kHeaderSize + writers * kEntrySize)
        return counts;
    for (size_t i = 0; i < writers; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * kEntrySize;
        const uint64_t writer = readStoredWord(entry), count = readStoredWord(entry + 8);
        // Ids are never 0 and a writer is listed once: anything else is not counts.
        if (writer == 0 || count == 0 || !counts.m_counts.emplace(writer, Entry{count, 0}).second)
            return {};
    }
    // Set only once every entry has been accepted, so a rejected table leaves used at 0.
    used = kHeaderSize + writers * kEntrySize;
    const uint8_t* marks = bytes + used;
    const size_t left = size - used;
    // Counts without a marks section are still valid: every mark stays 0, which means unknown, and
    // used ends right behind the counts.
    if (left < kHeaderSize || std::memcmp(marks, kMarksTag, sizeof kMarksTag) != 0)
        return counts;
    const size_t marked = countIn(marks);
    // A marks header that promises more entries than the bytes hold rejects the counts too, so
    // used goes back to 0.
    if (marked > kMaxWriters || left < kHeaderSize + marked * kMarkEntrySize) {
        used = 0;
        return {};
    }
    used += kHeaderSize + marked * kMarkEntrySize;
    for (size_t i = 0; i < marked; ++i) {
        const uint8_t* entry = marks + kHeaderSize + i * kMarkEntrySize;
        const auto found = counts.m_counts.find(readStoredWord(entry));
        // A mark stored for count 4 is ignored when the writer's count is now 5.
        if (found != counts.m_counts.end() && found->second.count == readStoredWord(entry + 8))
            found->second.mark = readStoredWord(entry + 16);
    }
    return counts;
}

std::vector<uint8_t> WriterCounts::toBytes() const
{
    std::vector<uint8_t> bytes(kTag, kTag + sizeof kTag);
    bytes.push_back(static_cast<uint8_t>(m_counts.size()));
    bytes.push_back(static_cast<uint8_t>(m_counts.size() >> 8));
    size_t marked = 0;
    for (const auto& [writer, entry] : m_counts) {
        appendStoredWord(bytes, writer);
        appendStoredWord(bytes, entry.count);
        // The number of marks goes into the header ahead of the entries, so it is summed here; the
        // second loop must skip exactly the entries not counted here.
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

bool WriterCounts::includes(const WriterCounts& earlier) const
{
    // Writers known only to this table do not matter: A 3, B 1 includes A 2, but not A 2, C 1,
    // because C counts as 0 here.
    return std::all_of(earlier.m_counts.begin(), earlier.m_counts.end(),
                       [&](const auto& entry) { return countOf(entry.first) >= entry.second.count; });
}

uint64_t WriterCounts::writesSince(const WriterCounts& earlier) const
{
    uint64_t writes = 0;
    // The minimum keeps the unsigned subtraction from wrapping where the earlier table is ahead: A
    // 5, B 2 since A 3, B 4 gives 2 + 0 = 2.
    for (const auto& [writer, entry] : m_counts)
        writes += entry.count - std::min(entry.count, earlier.countOf(writer));
    return writes;
}

bool WriterCounts::marksEveryRiseSince(const WriterCounts& earlier) const
{
    // A writer whose count did not rise passes without a mark.
    return std::all_of(m_counts.begin(), m_counts.end(), [&](const auto& entry) {
        return entry.second.count <= earlier.countOf(entry.first) || entry.second.mark != 0;
    });
}

bool WriterCounts::follows(const WriterCounts& earlier) const
{
    // The same count set by another write (a writer id two computers write under) holds less; where
    // either mark is unknown, nothing shows that it is the same write.
    return includes(earlier) && std::all_of(earlier.m_counts.begin(), earlier.m_counts.end(), [&](const auto& entry) {
               // includes has to be tested first: it shows that a writer with a count above 0 in
               // the earlier table is present here too, so the lookup finds an entry.
               const auto found = m_counts.find(entry.first);
               return found->second.count != entry.second.count ||
                      (entry.second.mark != 0 && found->second.mark == entry.second.mark);
           });
}

WriterCounts WriterCounts::after(uint64_t writer, uint64_t count, uint64_t mark) const
{
    WriterCounts next = *this;
    // Replaces whatever the writer had, even a higher count.
    next.m_counts[writer] = Entry{count, mark};
    while (next.m_counts.size() > kMaxWriters) {
        // Picks the entry with the lowest count, the smallest id among equals, and passes over the
        // writer just set, whose new write would otherwise be lost when its count is still low.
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
        // A writer unknown here starts at count 0, so the other's entry wins. At equal counts the
        // mark held here stays. A 3 joined with A 5, B 2 gives A 5, B 2.
        Entry& mine = joined.m_counts[writer];
        if (entry.count > mine.count)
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
    // Id 0 is drawn again because fromBytes rejects a whole table that lists it.
    while (writer == 0)
        writer = DBWallet::newUniqueId();
    return writer;
}

} // namespace Sync
