#pragma once
#include <cstdint>

namespace Sync {

// AES-256-CBC, zero IV, PKCS#7, in place, under a 32-byte key: the platform's encryptor when the
// platform offers one, else the wallet's own AES. Both give the same bytes.
enum class AesEngine { Platform, Own };
AesEngine preferredAesEngine();

// False when the capacity cannot hold the padded result.
bool containerEncrypt(const uint8_t key[32], uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t& outLength,
                      AesEngine engine = preferredAesEngine());
// False on a length that is not a positive multiple of 16 or on bad padding.
bool containerDecrypt(const uint8_t key[32], uint8_t* buffer, uint32_t length, uint32_t& outLength,
                      AesEngine engine = preferredAesEngine());

// Random bytes from the platform; false when it gives none.
bool containerRandomBytes(uint8_t* buffer, uint32_t count);

} // namespace Sync
