/*
 * Turns a list of copy entries into a tagged byte block and back, and keeps the list unique by
 * copyId and at most kKept long. Reading checks tag, count and length before touching an entry,
 * and yields an empty list when a check fails. add and joinedWith keep the front of the list as
 * the part that survives the limit.
 */
#include "sync/descent/CopyOrigins.h"

#include "sync/descent/StoredWords.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kOriginsTag[4] = {'K', 'C', 'O', '1'};

} // namespace

CopyOrigins CopyOrigins::fromBytes(const uint8_t* bytes, size_t size)
{
    CopyOrigins origins;
    if (size < kHeaderSize || std::memcmp(bytes, kOriginsTag, sizeof kOriginsTag) != 0)
        return origins;
    // The count is stored low byte first: bytes 2 and 1 give 2 + 256 = 258.
    const size_t count = bytes[4] | size_t(bytes[5]) << 8;
    // Bytes beyond the counted entries are allowed, since CopyMarks stores further parts behind
    // this list.
    if (count > kKept || size < kHeaderSize + count * kEntrySize)
        return origins;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = bytes + kHeaderSize + i * kEntrySize;
        CopyOrigin origin;
        origin.copyId = static_cast<int64_t>(readStoredWord(entry));
        origin.sourceId = static_cast<int64_t>(readStoredWord(entry + 8));
        std::memcpy(origin.kept.data(), entry + 16, origin.kept.size());
        std::memcpy(origin.copy.data(), entry + 32, origin.copy.size());
        // Card ids are never 0 and a copy is listed once: anything else is no list.
        if (origin.copyId == 0 || origin.sourceId == 0 || origins.find(origin.copyId))
            return {};
        origins.m_entries.push_back(origin);
    }
    return origins;
}

// Must mirror fromBytes byte for byte: CopyMarks::fromBytes encodes the list again and compares it
// with the input to decide whether later parts follow. An empty list still yields a header with
// count 0.
std::vector<uint8_t> CopyOrigins::toBytes() const
{
    std::vector<uint8_t> bytes(kOriginsTag, kOriginsTag + sizeof kOriginsTag);
    bytes.push_back(static_cast<uint8_t>(m_entries.size()));
    bytes.push_back(static_cast<uint8_t>(m_entries.size() >> 8));
    for (const CopyOrigin& origin : m_entries) {
        appendStoredWord(bytes, static_cast<uint64_t>(origin.copyId));
        appendStoredWord(bytes, static_cast<uint64_t>(origin.sourceId));
        bytes.insert(bytes.end(), origin.kept.begin(), origin.kept.end());
        bytes.insert(bytes.end(), origin.copy.begin(), origin.copy.end());
    }
    return bytes;
}

const CopyOrigin* CopyOrigins::find(int64_t copyId) const
{
    const auto found = std::find_if(m_entries.begin(), m_entries.end(),
                                    [copyId](const CopyOrigin& origin) { return origin.copyId == copyId; });
    // Points into m_entries, so a later add can leave it dangling.
    return found == m_entries.end() ? nullptr : &*found;
}

void CopyOrigins::add(const CopyOrigin& origin)
{
    // Removing the old entry first keeps copyId unique and moves a repeated copy to the front.
    std::erase_if(m_entries, [&](const CopyOrigin& entry) { return entry.copyId == origin.copyId; });
    m_entries.insert(m_entries.begin(), origin);
    if (m_entries.size() > kKept)
        m_entries.resize(kKept);
}

CopyOrigins CopyOrigins::joinedWith(const CopyOrigins& other) const
{
    CopyOrigins joined = *this;
    // On a shared copyId this list's entry wins; once kKept is reached, the rest of other is
    // dropped.
    for (const CopyOrigin& origin : other.m_entries)
        if (joined.m_entries.size() < kKept && !joined.find(origin.copyId))
            joined.m_entries.push_back(origin);
    return joined;
}

} // namespace Sync
