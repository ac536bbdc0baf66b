#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// Which uploads a wallet file at a location descends from. Every sync that writes the file puts a
// new random mark in front of the marks the file had (the newest first, at most kKept), so a
// later copy made from it still holds the mark, and a copy made apart (a file-sync service's
// other replica) does not. Kept in the file's extra settings section, which the wallet engine
// carries through every change, which the location's wallet leaves unused and which other
// programs pass over.
class CopyMarks {
public:
    static constexpr size_t kKept = 64;
    // The most bytes the marks take in the file.
    static constexpr size_t kMaxBytes = 6 + kKept * 8;

    // The marks stored in these bytes; none when they are not marks (an older file, or a section
    // that holds something else).
    static CopyMarks fromBytes(const uint8_t* bytes, size_t size);
    std::vector<uint8_t> toBytes() const;

    bool empty() const { return m_marks.empty(); }
    // The mark of the last write; 0 when there is none.
    uint64_t newest() const { return m_marks.empty() ? 0 : m_marks.front(); }
    bool contains(uint64_t mark) const;
    // These marks after a write marked `mark`.
    CopyMarks after(uint64_t mark) const;
    // A mark no other write has.
    static uint64_t newMark();

private:
    std::vector<uint64_t> m_marks;
};

} // namespace Sync
