/*
 * Reduces source words to unbiased ranges, throwing when the source fails.
 */
#include "passgen/RandomDraw.h"

#include <limits>

namespace passgen {

uint32_t RandomDraw::word()
{
    uint32_t value = 0;
    if (!m_source.nextWord(value))
        throw RandomUnavailable{};
    return value;
}

uint32_t RandomDraw::below(uint32_t n)
{
    const uint32_t excess = static_cast<uint32_t>((uint64_t{1} << 32) % n);
    // For n = 10 the excess is 6, so 4294967290 and above are redrawn.
    const uint32_t lastFair = std::numeric_limits<uint32_t>::max() - excess;
    uint32_t value = word();
    while (value > lastFair)
        value = word();
    return value % n;
}

} // namespace passgen
