#include "sync/descent/FreshWriters.h"

#include "sync/descent/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kFreshTag[4] = {'K', 'C', 'F', '1'};
constexpr StoredListPart<2> kFreshPart(kFreshTag, FreshWriters::kKept);
size_t g_testingKept = 0;

bool listed(const std::vector<uint64_t>& ids, uint64_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

} // namespace

FreshWriters FreshWriters::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    FreshWriters fresh;
    for (const auto& [writer, former] : kFreshPart.read(bytes, size, newest, isSoundPair))
        fresh.m_pairs.push_back({writer, former});
    return fresh;
}

std::vector<uint8_t> FreshWriters::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<2>::Entry> entries;
    for (const Pair& pair : m_pairs)
        entries.push_back({pair.writer, pair.former});
    return kFreshPart.write(newest, entries);
}

size_t FreshWriters::kept() { return g_testingKept ? std::min(g_testingKept, kKept) : kKept; }

void FreshWriters::setKeptForTesting(size_t pairs) { g_testingKept = pairs; }

FreshWriters FreshWriters::joinedWith(const FreshWriters& front) const
{
    FreshWriters joined;
    for (const std::vector<Pair>* list : {&front.m_pairs, &m_pairs})
        for (const Pair& pair : *list)
            if (std::find(joined.m_pairs.begin(), joined.m_pairs.end(), pair) == joined.m_pairs.end())
                joined.m_pairs.push_back(pair);
    // The id taken last first: a writer id's top bits are the second it was made in. Which side
    // listed a pair says nothing of its age (a wallet that lists 16 old ones would else keep every
    // new one out of itself and of each file it writes).
    std::stable_sort(joined.m_pairs.begin(), joined.m_pairs.end(),
                     [](const Pair& one, const Pair& other) { return one.writer > other.writer; });
    if (joined.m_pairs.size() > kept())
        joined.m_pairs.resize(kept());
    return joined;
}

FreshWriters FreshWriters::with(uint64_t writer, uint64_t former) const
{
    FreshWriters front;
    if (writer != 0 && former != 0 && writer != former)
        front.m_pairs.push_back({writer, former});
    return joinedWith(front);
}

std::vector<uint64_t> FreshWriters::takenByOthersInPlaceOf(const std::vector<uint64_t>& own) const
{
    std::vector<uint64_t> taken;
    for (const Pair& pair : m_pairs)
        if (listed(own, pair.former) && !listed(own, pair.writer) && !listed(taken, pair.writer))
            taken.push_back(pair.writer);
    return taken;
}

} // namespace Sync
