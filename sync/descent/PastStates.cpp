/*
 * Keeps a short list of mark and commit count pairs and turns it into bytes and back through a
 * two-word StoredListPart. A list is treated as a value: adding a state builds a new list and
 * leaves the old one as it was. Bytes written under one newest mark are found again only when the
 * same mark is asked for.
 */
#include "sync/descent/PastStates.h"

#include "sync/descent/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kPastTag[4] = {'K', 'C', 'P', '1'};
constexpr StoredListPart<2> kPastPart(kPastTag, PastStates::kKept);

bool isSoundPastState(const StoredListPart<2>::Entry& state, const std::vector<StoredListPart<2>::Entry>&)
{
    // The count is stored in 64 bits but must fit in 32. One entry refused here empties the whole
    // list.
    return state[0] != 0 && state[1] != 0 && state[1] <= UINT32_MAX;
}

} // namespace

PastStates PastStates::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    PastStates list;
    for (const auto& [mark, committedAt] : kPastPart.find(bytes, size, newest, isSoundPastState))
        list.m_states.push_back({mark, committedAt});
    return list;
}

std::vector<uint8_t> PastStates::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<2>::Entry> entries;
    for (const State& state : m_states)
        entries.push_back({state.mark, state.committedAt});
    return kPastPart.write(newest, entries);
}

bool PastStates::holds(uint64_t mark, uint64_t committedAt) const
{
    return mark != 0 && std::find(m_states.begin(), m_states.end(), State{mark, committedAt}) != m_states.end();
}

PastStates PastStates::with(const State& front) const
{
    if (front.mark == 0 || front.committedAt == 0)
        return *this;
    PastStates joined;
    joined.m_states.push_back(front);
    // With 8 states held, a new front keeps the first 7 and drops the last; a front already held
    // moves forward and nothing is lost.
    for (const State& state : m_states)
        if (joined.m_states.size() < kKept && state != front)
            joined.m_states.push_back(state);
    return joined;
}

} // namespace Sync
