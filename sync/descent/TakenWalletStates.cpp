/*
 * Keeps a list of wallet states taken in by writes, five words to an entry, and turns it into
 * bytes and back through a StoredListPart. Lookups go two ways: by the wallet state, whichever
 * write took it, or by the write's mark. Adding a state returns a new list with it in front.
 */
#include "sync/descent/TakenWalletStates.h"

#include "sync/descent/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kTakenWalletStatesTag[4] = {'K', 'C', 'S', '1'};
constexpr StoredListPart<5> kTakenStatesPart(kTakenWalletStatesTag, TakenWalletStates::kKept);

bool isSoundTakenState(const StoredListPart<5>::Entry& state, const std::vector<StoredListPart<5>::Entry>&)
{
    // Any zero word, or a commit count above 32 bits, refuses the entry and with it the whole
    // list.
    return state[0] != 0 && state[1] != 0 && state[1] <= UINT32_MAX && state[2] != 0 && state[3] != 0 && state[4] != 0;
}

} // namespace

TakenWalletStates TakenWalletStates::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    TakenWalletStates list;
    for (const auto& [mark, readAt, digest, write, parent] :
         kTakenStatesPart.find(bytes, size, newest, isSoundTakenState))
        list.m_states.push_back({mark, readAt, digest, write, parent});
    return list;
}

std::vector<uint8_t> TakenWalletStates::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<5>::Entry> entries;
    for (const State& state : m_states)
        entries.push_back({state.mark, state.readAt, state.digest, state.write, state.parent});
    return kTakenStatesPart.write(newest, entries);
}

bool TakenWalletStates::holds(const State& state) const
{
    return state.mark != 0 &&
           std::any_of(m_states.begin(), m_states.end(), [&](const State& held) { return held.sameState(state); });
}

TakenWalletStates::State TakenWalletStates::takenBy(uint64_t write) const
{
    // The first match wins, which is the one nearest the front. A write of 0 gives the empty
    // state.
    const auto at =
        std::find_if(m_states.begin(), m_states.end(), [&](const State& held) { return held.write == write; });
    return write != 0 && at != m_states.end() ? *at : State{};
}

TakenWalletStates TakenWalletStates::with(const State& front) const
{
    if (front.mark == 0 || front.readAt == 0 || front.digest == 0 || front.write == 0 || front.parent == 0)
        return *this;
    TakenWalletStates joined;
    joined.m_states.push_back(front);
    // All five words are compared here, unlike in holds: one wallet state taken by two writes
    // stays as two entries and uses two of the 8 places.
    for (const State& state : m_states)
        if (joined.m_states.size() < kKept && state != front)
            joined.m_states.push_back(state);
    return joined;
}

} // namespace Sync
