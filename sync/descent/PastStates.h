#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// A local wallet's own earlier states it had changed since when a sync next wrote it ("KCP1", after
// every other part, local wallets only): each that write's newest mark before it and the wallet file's
// commit count once that mark was committed. A copy of this wallet taken in such a state, whose sync
// with no record wrote it into a location's line (UnrecordedWallets), is still known as this wallet's
// copy after this wallet's own syncs wrote newer marks. The newest first, at most kKept. Stored with the
// newest mark of the file as written: one a version that keeps no such list left behind reads as none.
class PastStates {
public:
    struct State {
        uint64_t mark = 0;
        uint64_t committedAt = 0;
        bool operator==(const State&) const = default;
    };
    static constexpr size_t kKept = 8;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 16;

    // The list in these bytes, stored by the write whose mark is `newest`, wherever the parts before
    // it end; none else.
    static PastStates fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    const std::vector<State>& states() const { return m_states; }
    bool holds(uint64_t mark, uint64_t committedAt) const;
    // `front` in front of these, each once, at most kKept; as they are where its mark or count is 0.
    PastStates with(const State& front) const;

private:
    std::vector<State> m_states;
};

} // namespace Sync
