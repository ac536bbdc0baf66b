/*
 * Keeps a capped list of distinct nonzero marks, and turns it to bytes and back under a tag of its
 * own. Joining builds a new list, with the marks given as front ahead of those already held.
 */
#include "sync/CarriedMarks.h"

#include "sync/StoredListPart.h"

#include <algorithm>

namespace Sync {

namespace {

constexpr uint8_t kCarriedTag[4] = {'K', 'C', 'C', '1'};

} // namespace

CarriedMarks CarriedMarks::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    CarriedMarks carried;
    size_t count = 0;
    const uint8_t* entries = listPartEntries(bytes, size, kCarriedTag, newest, 8, kKept, count);
    if (!entries)
        return carried;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t mark = readStoredWord(entries + i * 8);
        // Checked against the marks read so far: a repeat, like a zero, discards the whole list,
        // so 3, 8, 3 gives an empty one.
        if (mark == 0 || carried.contains(mark))
            return {};
        carried.m_marks.push_back(mark);
    }
    return carried;
}

std::vector<uint8_t> CarriedMarks::toBytes(uint64_t newest) const
{
    if (m_marks.empty())
        return {};
    std::vector<uint8_t> bytes = listPartHeader(kCarriedTag, newest, m_marks.size());
    for (const uint64_t mark : m_marks)
        appendStoredWord(bytes, mark);
    return bytes;
}

bool CarriedMarks::contains(uint64_t mark) const
{
    return mark != 0 && std::find(m_marks.begin(), m_marks.end(), mark) != m_marks.end();
}

CarriedMarks CarriedMarks::joinedWith(const std::vector<uint64_t>& front, const std::vector<uint64_t>& own) const
{
    CarriedMarks joined;
    // Marks in own are left out even if held before, and use no room under the cap. Given room,
    // front {4, 5}, held {5, 6} and own {4} give {5, 6}.
    for (const std::vector<uint64_t>* list : {&front, &m_marks})
        for (const uint64_t mark : *list)
            if (joined.m_marks.size() < kKept && mark != 0 && !joined.contains(mark) &&
                std::find(own.begin(), own.end(), mark) == own.end())
                joined.m_marks.push_back(mark);
    return joined;
}

} // namespace Sync
