#pragma once
#include <cstdint>

// A 32-bit value as lowercase hexadecimal digits without leading zeros ("0" for zero),
// NUL-terminated. Nine characters always suffice; a smaller buffer gets an empty text.
void formatHexU32(uint32_t value, char* buffer, int size);
void formatHexU32Wide(uint32_t value, wchar_t* buffer, int size);
