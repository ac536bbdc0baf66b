#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// Which states of wallet files hold the very cards of another state ("KCA1", after the carried
// marks): a computer that syncs two locations writes one location's file from a local wallet that
// is still exactly as its sync with the other left it, and that took nothing from the copy, so the
// write holds the other file's state card for card. A computer that reads only the first file can
// then merge a copy of the other against its own base of the first, where the state both hold is
// the other's and was never read here. Each entry is a fact about two writes, true ever after, so
// the list passes on from file to file like the carried marks. Stored with the newest mark of the
// file as written, like the carried marks: a write that kept only marks leaves one that reads as none.
class AlikeStates {
public:
    struct Pair {
        uint64_t state = 0;
        uint64_t alike = 0;
        bool operator==(const Pair&) const = default;
    };
    static constexpr size_t kKept = 16;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 16;

    // The list at the start of these bytes, stored by the write whose mark is `newest`; none else.
    static AlikeStates fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    bool empty() const { return m_pairs.empty(); }
    const std::vector<Pair>& pairs() const { return m_pairs; }
    // Whether the states marked `one` and `other` are known to hold the same cards (or are one).
    bool holdSameCards(uint64_t one, uint64_t other) const;
    // `front` (the newest first), then these, each once, at most kKept.
    AlikeStates joinedWith(const AlikeStates& front) const;
    // These after `state` was found to hold the cards of `alike`, in front.
    AlikeStates with(uint64_t state, uint64_t alike) const;

private:
    std::vector<Pair> m_pairs;
};

} // namespace Sync
