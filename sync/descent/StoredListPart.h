#pragma once
#include "sync/descent/StoredWords.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace Sync {

// A list the sync keeps after a file's marks: a tag, the newest mark of the write that stored it (so a
// part a writer that keeps only marks left behind reads as none), the number of entries, the entries.
inline constexpr size_t kListPartHeaderSize = 4 + 8 + 2;

// The entries of the part tagged `tag` at the start of these bytes, stored by the write marked
// `newest`, with `count` set; nullptr where there is none or it is cut short or too long.
inline const uint8_t* listPartEntries(const uint8_t* bytes, size_t size, const uint8_t (&tag)[4], uint64_t newest,
                                      size_t entrySize, size_t maxCount, size_t& count)
{
    if (newest == 0 || size < kListPartHeaderSize || std::memcmp(bytes, tag, sizeof tag) != 0 ||
        readStoredWord(bytes + 4) != newest)
        return nullptr;
    count = bytes[12] | size_t(bytes[13]) << 8;
    if (count > maxCount || size < kListPartHeaderSize + count * entrySize)
        return nullptr;
    return bytes + kListPartHeaderSize;
}

// The part's bytes up to its entries.
inline std::vector<uint8_t> listPartHeader(const uint8_t (&tag)[4], uint64_t newest, size_t count)
{
    std::vector<uint8_t> bytes(tag, tag + sizeof tag);
    appendStoredWord(bytes, newest);
    appendStoredWord(bytes, count, 2);
    return bytes;
}

// A list part whose entries are `Words` stored words each (a mark, or a pair of marks or writer ids):
// the one reader and writer of every such list.
template <size_t Words>
class StoredListPart {
public:
    using Entry = std::array<uint64_t, Words>;
    static constexpr size_t kEntrySize = Words * 8;

    constexpr StoredListPart(const uint8_t (&tag)[4], size_t maxCount) : m_tag(tag), m_maxCount(maxCount) {}

    // The most bytes the part takes.
    constexpr size_t maxBytes() const { return kListPartHeaderSize + m_maxCount * kEntrySize; }

    // The entries of the part at the start of these bytes, stored by the write marked `newest`; none
    // where there is none, or where `sound` (given the entry and those read before it) refuses one:
    // such a part was not written by this version.
    template <typename Sound>
    std::vector<Entry> read(const uint8_t* bytes, size_t size, uint64_t newest, Sound sound) const
    {
        size_t count = 0;
        const uint8_t* at = listPartEntries(bytes, size, m_tag, newest, kEntrySize, m_maxCount, count);
        std::vector<Entry> entries;
        for (size_t i = 0; at && i < count; ++i) {
            Entry entry{};
            for (size_t word = 0; word < Words; ++word)
                entry[word] = readStoredWord(at + i * kEntrySize + word * 8);
            if (!sound(entry, entries))
                return {};
            entries.push_back(entry);
        }
        return entries;
    }

    // As `read`, for a part anywhere in these bytes, found by its tag and the newest mark: a part a
    // later version puts before it (or one this version reads as none) does not hide it.
    template <typename Sound>
    std::vector<Entry> find(const uint8_t* bytes, size_t size, uint64_t newest, Sound sound) const
    {
        if (newest == 0)
            return {};
        std::vector<uint8_t> header(m_tag, m_tag + 4);
        appendStoredWord(header, newest);
        const uint8_t* end = bytes + size;
        const uint8_t* at = std::search(bytes, end, header.begin(), header.end());
        return at == end ? std::vector<Entry>{} : read(at, size_t(end - at), newest, sound);
    }

    // Nothing for an empty list.
    std::vector<uint8_t> write(uint64_t newest, const std::vector<Entry>& entries) const
    {
        if (entries.empty())
            return {};
        std::vector<uint8_t> bytes = listPartHeader(m_tag, newest, entries.size());
        for (const Entry& entry : entries)
            for (const uint64_t word : entry)
                appendStoredWord(bytes, word);
        return bytes;
    }

private:
    const uint8_t (&m_tag)[4];
    size_t m_maxCount;
};

// An entry of two stored words, each set and the two different (a state and one alike, a writer
// id and the one it was taken in place of).
inline bool isSoundPair(const StoredListPart<2>::Entry& pair, const std::vector<StoredListPart<2>::Entry>&)
{
    return pair[0] != 0 && pair[1] != 0 && pair[0] != pair[1];
}

} // namespace Sync
