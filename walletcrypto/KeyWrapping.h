#pragma once
#include <cstdint>

// A 32-byte data key stored under a 32-byte password key: AES-256-CBC (zero IV, padded) of
// [16 random bytes, data key], 64 bytes. The random block makes two wrappings of one key differ.

constexpr uint32_t kDataKeySize = 32;
constexpr uint32_t kWrappedKeySize = 64;
constexpr uint32_t kWrapRandomSize = 16;

// False only when the cipher refuses (it does not with a 32-byte key).
bool wrapDataKey(const uint8_t passwordKey[32], const uint8_t dataKey[kDataKeySize],
                 const uint8_t random[kWrapRandomSize], uint8_t wrapped[kWrappedKeySize]);
// False when the bytes do not decrypt under the password key to a whole wrapped key; `dataKey`
// is then zeroed.
bool unwrapDataKey(const uint8_t passwordKey[32], const uint8_t* wrapped, uint32_t wrappedLength,
                   uint8_t dataKey[kDataKeySize]);
