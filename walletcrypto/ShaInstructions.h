#pragma once
#include "walletcrypto/CryptoAcceleration.h"

#include <cstddef>
#include <cstdint>

#ifdef KESTRIN_CRYPTO_X86
// SHA-1 and SHA-256 compression on the processor's SHA instructions; only to be called when
// CryptoAcceleration::shaInstructions() is true.
void sha1BlocksWithInstructions(uint32_t state[5], const uint8_t* blocks, size_t count);
void sha256BlocksWithInstructions(uint32_t state[8], const uint8_t* blocks, size_t count);
#endif
