#pragma once
#include "sync/StoredWords.h"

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

} // namespace Sync
