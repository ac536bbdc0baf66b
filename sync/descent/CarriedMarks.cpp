/*
 * Keeps the list of marks carried over from other files, and converts it to and from its stored
 * form through one list part. The order is kept throughout, because it decides which marks survive
 * when lists are joined and the limit is reached.
 */
#include "sync/descent/CarriedMarks.h"

#include "sync/descent/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kCarriedTag[4] = {'K', 'C', 'C', '1'};
constexpr StoredListPart<1> kCarriedPart(kCarriedTag, CarriedMarks::kKept);

// Each mark set and listed once.
bool isSoundMark(const StoredListPart<1>::Entry& mark, const std::vector<StoredListPart<1>::Entry>& before)
{
    return mark[0] != 0 && std::find(before.begin(), before.end(), mark) == before.end();
}

} // namespace

CarriedMarks CarriedMarks::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    CarriedMarks carried;
    for (const auto& [mark] : kCarriedPart.read(bytes, size, newest, isSoundMark))
        carried.m_marks.push_back(mark);
    return carried;
}

std::vector<uint8_t> CarriedMarks::toBytes(uint64_t newest) const
{
    std::vector<StoredListPart<1>::Entry> entries;
    for (const uint64_t mark : m_marks)
        entries.push_back({mark});
    return kCarriedPart.write(newest, entries);
}

bool CarriedMarks::contains(uint64_t mark) const
{
    // 0 means no mark, so it is never found.
    return mark != 0 && std::find(m_marks.begin(), m_marks.end(), mark) != m_marks.end();
}

CarriedMarks CarriedMarks::joinedWith(const std::vector<uint64_t>& front, const std::vector<uint64_t>& own) const
{
    CarriedMarks joined;
    // Marks that are skipped use up no room, as the limit counts only those taken. With `front`
    // {5, 7}, held marks {7, 9} and `own` {9}, the result is {5, 7}: the second 7 is a repeat and
    // 9 is the file's own.
    for (const std::vector<uint64_t>* list : {&front, &m_marks})
        for (const uint64_t mark : *list)
            if (joined.m_marks.size() < kKept && mark != 0 && !joined.contains(mark) &&
                std::find(own.begin(), own.end(), mark) == own.end())
                joined.m_marks.push_back(mark);
    return joined;
}

} // namespace Sync
