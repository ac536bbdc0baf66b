#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// Which writer ids were taken in place of a shared one, and which ("KCF1", after the marks below the
// counts): a computer that finds its id written by another (a copied home) writes under a new one,
// and that first write merged what the two held under the old id as another computer's, so a card
// the other deleted since the home was copied is in it as new. The computer that kept the old id
// knows the new one from no other; this list tells it that the writer's first write may hold its
// own past. It passes on from file to file and to the local wallets like the carried marks, at most
// kKept, the id taken last first (by the second in its top bits). Stored with the newest mark of the
// file as written: a write by a version that keeps no such list leaves one behind that reads as none.
class FreshWriters {
public:
    struct Pair {
        uint64_t writer = 0;
        uint64_t former = 0;
        bool operator==(const Pair&) const = default;
    };
    static constexpr size_t kKept = 16;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 16;
    // kKept, or fewer where a test set it.
    static size_t kept();
    // Test support, never called by the program: lists keep at most this many pairs (up to kKept),
    // so a test fills one with a few copied homes in place of sixteen; 0 goes back to kKept.
    static void setKeptForTesting(size_t pairs);

    // The list at the start of these bytes, stored by the write whose mark is `newest`; none else.
    static FreshWriters fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    const std::vector<Pair>& pairs() const { return m_pairs; }
    // `front` and these, each once, the id taken last first, at most kept().
    FreshWriters joinedWith(const FreshWriters& front) const;
    // These after `writer` was taken in place of `former`, in front; as they are where either is 0.
    FreshWriters with(uint64_t writer, uint64_t former) const;
    // The ids taken in place of one of `own` that are none of `own` (another computer took them).
    std::vector<uint64_t> takenByOthersInPlaceOf(const std::vector<uint64_t>& own) const;

private:
    std::vector<Pair> m_pairs;
};

} // namespace Sync
