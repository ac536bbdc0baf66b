#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// The local wallets changed since their newest write whose state a sync's merge took into a location's
// file ("KCS1", after every other part): each that wallet's newest mark, its commit count as read, a
// digest of its cards, categories and password as read, then the mark of the write that took it and the
// copy's newest mark that write merged it with. A copy of that wallet taken in that very state (a wallet
// file copied before its computer's sync) holds its change as the line's own, not as a change of its own:
// the file descends from it. The local wallet keeps the list too: a copy of the location whose line
// took that state from the same copy by another write (the copy's sync, kept by a file-sync service in
// place of this computer's upload) holds what this computer's write held. It passes on to the file's
// later writes, at most kKept, the newest first; a write that puts other cards in place of the file's
// own drops it. Stored with the newest mark of the file as written: one a version that keeps no such
// list left behind reads as none.
class TakenWalletStates {
public:
    struct State {
        uint64_t mark = 0;
        uint64_t readAt = 0;
        uint64_t digest = 0;
        uint64_t write = 0;
        uint64_t parent = 0;
        bool operator==(const State&) const = default;
        // The same wallet state, whichever write took it.
        bool sameState(const State& other) const
        {
            return mark == other.mark && readAt == other.readAt && digest == other.digest;
        }
    };
    static constexpr size_t kKept = 8;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 40;

    // The list in these bytes, stored by the write whose mark is `newest`, wherever the parts before
    // it end; none else.
    static TakenWalletStates fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    const std::vector<State>& states() const { return m_states; }
    // Whether a write took in this wallet state (`state`'s write and parent aside).
    bool holds(const State& state) const;
    // The state the write marked `write` took in; none (all 0) where it took none.
    State takenBy(uint64_t write) const;
    // `front` in front of these, each once, at most kKept; as they are where any of it is 0.
    TakenWalletStates with(const State& front) const;

private:
    std::vector<State> m_states;
};

} // namespace Sync
