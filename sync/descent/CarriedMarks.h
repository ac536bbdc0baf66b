#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// The marks of other files' states a wallet file holds ("KCC1", after its conflict copies): a wallet
// synced with two locations carries one location's states into the other's file, which its own
// marks never show. A write of a location's file lists the marks the writing local wallet holds, in
// front of the file's earlier list; a local wallet that takes a copy in takes its list too, so the
// marks pass on through every computer. Stored with the newest mark of the file as written: a write
// by a version that keeps no such list leaves one behind that no longer matches, and it reads as none.
class CarriedMarks {
public:
    static constexpr size_t kKept = 32;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 8;

    // The list at the start of these bytes, stored by the write whose mark is `newest`; none else.
    static CarriedMarks fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    bool contains(uint64_t mark) const;
    const std::vector<uint64_t>& marks() const { return m_marks; }
    bool operator==(const CarriedMarks& other) const { return m_marks == other.m_marks; }
    // `front` (the newest first), then these, each once, none of `own` (the file's own writes), at
    // most kKept.
    CarriedMarks joinedWith(const std::vector<uint64_t>& front, const std::vector<uint64_t>& own) const;

private:
    std::vector<uint64_t> m_marks;
};

} // namespace Sync
