/*
 * Looks up emoji records in a constant table by code point sequence, by number or by name.
 * Sequence lookups run a binary search over a separate index of record numbers, so the table keeps
 * its own order and the numbers handed out stay valid as table positions. Name searches scan the
 * table from start to end.
 */
#include "base/Emoji.h"

#include "base/NoCaseCompare.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

const EmojiEntry kEmojiTable[] = {
#include "EmojiTable.inc"
};
static_assert(std::size(kEmojiTable) == kEmojiCount, "the generator checks the count");

// Code point by code point; a sequence that ends first sorts first.
int compareSequences(const char32_t* a, const char32_t* b)
{
    for (;; ++a, ++b) {
        if (*a != *b)
            return *a < *b ? -1 : 1;
        if (*a == 0)
            return 0;
    }
}

// Record numbers ordered by sequence, built once on first use.
const std::array<int, kEmojiCount>& sortedIndex()
{
    // A function-local static is initialised once even when several threads arrive together;
    // afterwards the array is only read.
    static const std::array<int, kEmojiCount> index = [] {
        std::array<int, kEmojiCount> order;
        for (int i = 0; i < kEmojiCount; ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [](int a, int b) {
            return compareSequences(kEmojiTable[a].codePoints, kEmojiTable[b].codePoints) < 0;
        });
        return order;
    }();
    return index;
}

std::string lowered(const char* text, size_t limit)
{
    std::string result;
    for (; *text && result.size() < limit; ++text)
        result += static_cast<char>(foldAsciiCase(static_cast<unsigned char>(*text)));
    return result;
}

constexpr size_t kMaxQuery = 127;

} // namespace

int findEmojiIndex(const char32_t* codePoints)
{
    if (!codePoints)
        return -1;
    const auto& index = sortedIndex();
    // lower_bound gives the first record not less than the key, so the equality test below must
    // still reject a near miss.
    const auto found = std::lower_bound(index.begin(), index.end(), codePoints, [](int record, const char32_t* key) {
        return compareSequences(kEmojiTable[record].codePoints, key) < 0;
    });
    if (found == index.end() || compareSequences(kEmojiTable[*found].codePoints, codePoints) != 0)
        return -1;
    return *found;
}

const EmojiEntry* getEmojiEntry(int index)
{
    if (index < 0 || index >= kEmojiCount)
        return nullptr;
    return &kEmojiTable[index];
}

std::vector<int> searchEmojiByName(const char* query, bool flaggedOnly)
{
    std::vector<int> found;
    // A null or empty query gives an empty needle, which every name contains.
    const std::string needle = lowered(query ? query : "", kMaxQuery);
    for (int i = 0; i < kEmojiCount; ++i) {
        if (flaggedOnly && kEmojiTable[i].flags != 1)
            continue;
        if (lowered(kEmojiTable[i].name, std::string::npos).find(needle) != std::string::npos)
            found.push_back(i);
    }
    return found;
}
