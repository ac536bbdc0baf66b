#pragma once
#include <cstdint>
#include <vector>

namespace Sync {

// The words of the sync's own sections in a wallet file and beside it: `size` bytes, the least
// significant first, whatever the machine.
inline uint64_t readStoredWord(const uint8_t* bytes, int size = 8)
{
    uint64_t value = 0;
    for (int b = size - 1; b >= 0; --b)
        value = value << 8 | bytes[b];
    return value;
}

inline void appendStoredWord(std::vector<uint8_t>& bytes, uint64_t value, int size = 8)
{
    for (int b = 0; b < size; ++b)
        bytes.push_back(static_cast<uint8_t>(value >> (8 * b)));
}

} // namespace Sync
