/*
 * Keeps a short list of state pairs known to hold the same cards, and converts it to and from its
 * stored form through one list part, so reading and writing share tag and limit. Changes never
 * touch the list itself: they build a new one, newest pairs first.
 */
#include "sync/descent/AlikeStates.h"

#include "sync/descent/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kAlikeTag[4] = {'K', 'C', 'A', '1'};
constexpr StoredListPart<2> kAlikePart(kAlikeTag, AlikeStates::kKept);

} // namespace

AlikeStates AlikeStates::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    AlikeStates alike;
    for (const auto& [state, same] : kAlikePart.read(bytes, size, newest, isSoundPair))
        alike.m_pairs.push_back({state, same});
    return alike;
}

std::vector<uint8_t> AlikeStates::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<2>::Entry> entries;
    for (const Pair& pair : m_pairs)
        entries.push_back({pair.state, pair.alike});
    return kAlikePart.write(newest, entries);
}

// A pair counts in both directions but pairs are not chained: {1, 2} and {2, 3} do not make 1 and
// 3 alike. A `one` of 0 matches nothing, not even another 0.
bool AlikeStates::holdSameCards(uint64_t one, uint64_t other) const
{
    return one != 0 && (one == other || std::any_of(m_pairs.begin(), m_pairs.end(), [&](const Pair& pair) {
                            return (pair.state == one && pair.alike == other) ||
                                   (pair.state == other && pair.alike == one);
                        }));
}

AlikeStates AlikeStates::joinedWith(const AlikeStates& front) const
{
    AlikeStates joined;
    // Walking `front` first makes the oldest pairs drop out when the list is full: one new pair
    // before 16 held ones pushes out the last.
    for (const std::vector<Pair>* list : {&front.m_pairs, &m_pairs})
        for (const Pair& pair : *list)
            if (joined.m_pairs.size() < kKept &&
                std::find(joined.m_pairs.begin(), joined.m_pairs.end(), pair) == joined.m_pairs.end())
                joined.m_pairs.push_back(pair);
    return joined;
}

AlikeStates AlikeStates::with(uint64_t state, uint64_t alike) const
{
    // An unset mark or a state paired with itself adds nothing; a pair already listed moves to the
    // front.
    AlikeStates front;
    if (state != 0 && alike != 0 && state != alike)
        front.m_pairs.push_back({state, alike});
    return joinedWith(front);
}

} // namespace Sync
