/*
 * Keeps a list of wallet states with the writer id each was written under, and turns it into bytes
 * and back through a three-word StoredListPart. Adding one state is a join with a list of one, so
 * the limit and the removal of duplicates are handled in a single place. Lists are not changed by
 * a join; the result is a new one.
 */
#include "sync/descent/UnrecordedWallets.h"

#include "sync/descent/StoredListPart.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kUnrecordedTag[4] = {'K', 'C', 'U', '1'};
constexpr StoredListPart<3> kUnrecordedPart(kUnrecordedTag, UnrecordedWallets::kKept);

bool isSoundState(const StoredListPart<3>::Entry& state, const std::vector<StoredListPart<3>::Entry>&)
{
    return state[0] != 0 && state[1] != 0 && state[1] <= UINT32_MAX && state[2] != 0;
}

} // namespace

UnrecordedWallets UnrecordedWallets::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    UnrecordedWallets list;
    for (const auto& [mark, committedAt, writer] : kUnrecordedPart.find(bytes, size, newest, isSoundState))
        list.m_states.push_back({mark, committedAt, writer});
    return list;
}

std::vector<uint8_t> UnrecordedWallets::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<3>::Entry> entries;
    for (const State& state : m_states)
        entries.push_back({state.mark, state.committedAt, state.writer});
    return kUnrecordedPart.write(newest, entries);
}

bool UnrecordedWallets::holds(uint64_t mark, uint64_t committedAt, const std::vector<uint64_t>& own) const
{
    // An entry under one of the caller's own ids is passed over, but the search goes on: the same
    // mark and count under a foreign id further down still answers yes.
    return mark != 0 && std::any_of(m_states.begin(), m_states.end(), [&](const State& state) {
               return state.mark == mark && state.committedAt == committedAt &&
                      std::find(own.begin(), own.end(), state.writer) == own.end();
           });
}

UnrecordedWallets UnrecordedWallets::joinedWith(const UnrecordedWallets& front) const
{
    UnrecordedWallets joined;
    // The front list goes first, so its states win the places: 3 there and 7 others here keep the
    // 3 and the first 5 of these.
    for (const std::vector<State>* list : {&front.m_states, &m_states})
        for (const State& state : *list)
            if (joined.m_states.size() < kKept &&
                std::find(joined.m_states.begin(), joined.m_states.end(), state) == joined.m_states.end())
                joined.m_states.push_back(state);
    return joined;
}

UnrecordedWallets UnrecordedWallets::with(const State& front) const
{
    UnrecordedWallets one;
    // A state with a zero word leaves this list empty, and the join then returns the states held
    // before.
    if (front.mark != 0 && front.committedAt != 0 && front.writer != 0)
        one.m_states.push_back(front);
    return joinedWith(one);
}

} // namespace Sync
