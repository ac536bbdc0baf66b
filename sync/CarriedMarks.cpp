#include "sync/CarriedMarks.h"

#include "sync/StoredWords.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

constexpr uint8_t kCarriedTag[4] = {'K', 'C', 'C', '1'};
constexpr size_t kHeaderSize = 4 + 8 + 2;

} // namespace

CarriedMarks CarriedMarks::fromBytes(const uint8_t* bytes, size_t size, uint64_t newest)
{
    CarriedMarks carried;
    if (newest == 0 || size < kHeaderSize || std::memcmp(bytes, kCarriedTag, sizeof kCarriedTag) != 0 ||
        readStoredWord(bytes + 4) != newest)
        return carried;
    const size_t count = bytes[12] | size_t(bytes[13]) << 8;
    if (count > kKept || size < kHeaderSize + count * 8)
        return carried;
    for (size_t i = 0; i < count; ++i) {
        const uint64_t mark = readStoredWord(bytes + kHeaderSize + i * 8);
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
    std::vector<uint8_t> bytes(kCarriedTag, kCarriedTag + sizeof kCarriedTag);
    appendStoredWord(bytes, newest);
    bytes.push_back(static_cast<uint8_t>(m_marks.size()));
    bytes.push_back(static_cast<uint8_t>(m_marks.size() >> 8));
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
    for (const std::vector<uint64_t>* list : {&front, &m_marks})
        for (const uint64_t mark : *list)
            if (joined.m_marks.size() < kKept && mark != 0 && !joined.contains(mark) &&
                std::find(own.begin(), own.end(), mark) == own.end())
                joined.m_marks.push_back(mark);
    return joined;
}

} // namespace Sync
