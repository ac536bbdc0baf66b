#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

// Which wallets a sync with no record of the location wrote into the file's line, and in which state
// ("KCU1", after every other part): each the newest mark the wallet held, the wallet file's commit
// count once that write was committed, where the wallet had changed since that write, and the writer
// id the sync wrote under. Only that file,
// or a copy of it, holds that mark at that count; a computer whose wallet still does when it reads the
// list finds its own changes since that write synced by a copy of its wallet, each as a change of the
// copy's own. It passes on to the file's later writes, at most kKept, the newest first; a write that
// puts other cards in place of the file's own drops it. Stored with the newest mark of the file as
// written: a write by a version that keeps no such list leaves one behind that reads as none.
class UnrecordedWallets {
public:
    struct State {
        uint64_t mark = 0;
        uint64_t committedAt = 0;
        uint64_t writer = 0;
        bool operator==(const State&) const = default;
    };
    static constexpr size_t kKept = 8;
    static constexpr size_t kMaxBytes = 4 + 8 + 2 + kKept * 24;

    // The list in these bytes, stored by the write whose mark is `newest`, wherever the parts before
    // it end; none else.
    static UnrecordedWallets fromBytes(const uint8_t* bytes, size_t size, uint64_t newest);
    // Nothing for an empty list.
    std::vector<uint8_t> toBytes(uint64_t newest) const;

    const std::vector<State>& states() const { return m_states; }
    // Whether a writer none of `own` wrote from a wallet in this state.
    bool holds(uint64_t mark, uint64_t committedAt, const std::vector<uint64_t>& own) const;
    // `front` in front of these, each once, at most kKept; as they are where its mark is 0.
    UnrecordedWallets with(const State& front) const;
    UnrecordedWallets joinedWith(const UnrecordedWallets& front) const;

private:
    std::vector<State> m_states;
};

} // namespace Sync
