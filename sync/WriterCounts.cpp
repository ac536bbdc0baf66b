#include "sync/WriterCounts.h"

#include "walletdb/UniqueId.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kTag[4] = {'K', 'C', 'V', '1'};
constexpr size_t kEntrySize = 16;

uint64_t read64(const uint8_t* bytes)
{
    uint64_t value = 0;
    for (int b = 7; b >= 0; --b)
        value = value << 8 | bytes[b];
    return value;
}

void append64(std::vector<uint8_t>& bytes, uint64_t value)
{
    for (int b = 0; b < 8; ++b)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

} // namespace

WriterCounts WriterCounts::fromBytes(const uint8_t* bytes, size_t size, size_t& used)
{
    used = 0;
    WriterCounts counts;
    if (size < kHeaderSize || std::memcmp(bytes, kTag, sizeof kTag) != 0)
        return counts;
    const size_t writers = bytes[4] | size_t(bytes[5]) << 8;
    if (writers > kMaxWriters || size < kHeaderSize + writers * kEntrySize)
        return counts;
    for (size_t i = 0; i < writers; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * kEntrySize;
        const uint64_t writer = read64(entry), count = read64(entry + 8);
        // Ids are never 0 and a writer is listed once: anything else is not counts.
        if (writer == 0 || count == 0 || !counts.m_counts.emplace(writer, count).second)
            return {};
    }
    used = kHeaderSize + writers * kEntrySize;
    return counts;
}

std::vector<uint8_t> WriterCounts::toBytes() const
{
    std::vector<uint8_t> bytes(kTag, kTag + sizeof kTag);
    bytes.push_back(static_cast<uint8_t>(m_counts.size()));
    bytes.push_back(static_cast<uint8_t>(m_counts.size() >> 8));
    for (const auto& [writer, count] : m_counts) {
        append64(bytes, writer);
        append64(bytes, count);
    }
    return bytes;
}

uint64_t WriterCounts::countOf(uint64_t writer) const
{
    const auto found = m_counts.find(writer);
    return found == m_counts.end() ? 0 : found->second;
}

bool WriterCounts::includes(const WriterCounts& earlier) const
{
    return std::all_of(earlier.m_counts.begin(), earlier.m_counts.end(),
                       [&](const auto& entry) { return countOf(entry.first) >= entry.second; });
}

WriterCounts WriterCounts::after(uint64_t writer, uint64_t count) const
{
    WriterCounts next = *this;
    next.m_counts[writer] = count;
    while (next.m_counts.size() > kMaxWriters) {
        auto least = next.m_counts.end();
        for (auto entry = next.m_counts.begin(); entry != next.m_counts.end(); ++entry)
            if (entry->first != writer && (least == next.m_counts.end() || entry->second < least->second))
                least = entry;
        next.m_counts.erase(least);
    }
    return next;
}

uint64_t WriterCounts::newWriter()
{
    uint64_t writer = 0;
    while (writer == 0)
        writer = DBWallet::newUniqueId();
    return writer;
}

} // namespace Sync
