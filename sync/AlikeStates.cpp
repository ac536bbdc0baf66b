/*
 * Keeps a capped list of pairs of nonzero state numbers, each pair saying that its two states hold
 * the same cards, and turns it to bytes and back. Adding or joining builds a new list and leaves
 * this one as it was. A pair counts in both directions, but links are not followed from one pair
 * to the next.
 */
#include "sync/AlikeStates.h"

#include "sync/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kAlikeTag[4] = {'K', 'C', 'A', '1'};
constexpr size_t kAlikePairSize = 16;

} // namespace

AlikeStates AlikeStates::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    AlikeStates alike;
    size_t count = 0;
    const uint8_t* entries = listPartEntries(bytes, size, kAlikeTag, newest, kAlikePairSize, kKept, count);
    if (!entries)
        return alike;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t* entry = entries + i * kAlikePairSize;
        const Pair pair{readStoredWord(entry), readStoredWord(entry + 8)};
        // with() lets no such pair in, so a single one discards the whole list, the pairs already
        // read included.
        if (pair.state == 0 || pair.alike == 0 || pair.state == pair.alike)
            return {};
        alike.m_pairs.push_back(pair);
    }
    return alike;
}

std::vector<uint8_t> AlikeStates::toBytes(uint64_t newest) const
{
    if (m_pairs.empty())
        return {};
    std::vector<uint8_t> bytes = listPartHeader(kAlikeTag, newest, m_pairs.size());
    for (const Pair& pair : m_pairs) {
        appendStoredWord(bytes, pair.state);
        appendStoredWord(bytes, pair.alike);
    }
    return bytes;
}

bool AlikeStates::holdSameCards(uint64_t one, uint64_t other) const
{
    // Zero matches nothing, not even itself. Holding (5, 7) and (7, 9), 7 and 5 match but 5 and 9
    // do not.
    return one != 0 && (one == other || std::any_of(m_pairs.begin(), m_pairs.end(), [&](const Pair& pair) {
                            return (pair.state == one && pair.alike == other) ||
                                   (pair.state == other && pair.alike == one);
                        }));
}

AlikeStates AlikeStates::joinedWith(const AlikeStates& front) const
{
    AlikeStates joined;
    // Front goes first, so at the cap the tail of this list is lost before it.
    for (const std::vector<Pair>* list : {&front.m_pairs, &m_pairs})
        for (const Pair& pair : *list)
            if (joined.m_pairs.size() < kKept &&
                std::find(joined.m_pairs.begin(), joined.m_pairs.end(), pair) == joined.m_pairs.end())
                joined.m_pairs.push_back(pair);
    return joined;
}

AlikeStates AlikeStates::with(uint64_t state, uint64_t alike) const
{
    AlikeStates front;
    // An unusable pair leaves front empty, and the join then adds nothing.
    if (state != 0 && alike != 0 && state != alike)
        front.m_pairs.push_back({state, alike});
    return joinedWith(front);
}

} // namespace Sync
