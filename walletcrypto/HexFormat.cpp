/*
 * Writes a value as hexadecimal text through one template shared by narrow and wide characters.
 */
#include "walletcrypto/HexFormat.h"

namespace {

template <class Char>
void formatHex(uint32_t value, Char* buffer, int size)
{
    if (!buffer || size < 1)
        return;
    static const char kDigits[] = "0123456789abcdef";
    int count = 1;
    // Counts digits first, so they can be written from the end: 0x1a3 gives 3 and needs a size of
    // at least 4.
    for (uint32_t rest = value >> 4; rest; rest >>= 4)
        ++count;
    if (count >= size) {
        buffer[0] = 0;
        return;
    }
    buffer[count] = 0;
    for (int i = count - 1; i >= 0; --i, value >>= 4)
        buffer[i] = Char(kDigits[value & 15]);
}

} // namespace

void formatHexU32(uint32_t value, char* buffer, int size) { formatHex(value, buffer, size); }
void formatHexU32Wide(uint32_t value, wchar_t* buffer, int size) { formatHex(value, buffer, size); }
