#pragma once
#include "walletcrypto/CryptoAcceleration.h"

#include <cstddef>
#include <cstdint>

#ifdef KESTRIN_CRYPTO_X86
// AES on the processor's AES instructions over the schedules of Aes.h; only to be called when
// CryptoAcceleration::aesInstructions() is true, with 10, 12 or 14 rounds.
void aesEncryptBlockWithInstructions(const uint32_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output);
void aesDecryptBlockWithInstructions(const uint32_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output);
void aesCbcEncryptWithInstructions(const uint32_t* roundKeys, int rounds, uint8_t* chain, const uint8_t* input,
                                   uint8_t* output, size_t blocks);
void aesCbcDecryptWithInstructions(const uint32_t* roundKeys, int rounds, uint8_t* chain, const uint8_t* input,
                                   uint8_t* output, size_t blocks);
#endif
