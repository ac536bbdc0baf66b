#pragma once
#include <cstdint>

namespace DBWallet {

// The localized text of a result code. The answer lives in a buffer of 256 characters that the
// next call on the same thread overwrites.
const wchar_t* getErrorText(uint32_t code);
// The localized text of a result code that has one, into a buffer of `capacity` characters;
// false (and an empty buffer) when no table names the code or its key has no text.
bool findErrorText(uint32_t code, wchar_t* buffer, int capacity);

} // namespace DBWallet
