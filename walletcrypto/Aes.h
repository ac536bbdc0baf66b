#pragma once
#include <cstddef>
#include <cstdint>

// AES (FIPS-197). Only 256-bit keys are ever expanded.

// One direction's expanded key: the round keys as little-endian words (so their bytes lie in
// memory in the cipher's own order), then 16 times the number of rounds: 160, 192 or 224.
// A schedule never expanded has round field 0 and is refused.
struct AesKeySchedule {
    alignas(16) uint32_t roundKeys[60];
    uint32_t roundField;
};

constexpr int kAesBlockSize = 16;
constexpr int kAes256KeySize = 32;
constexpr uint32_t kAes256RoundField = 224;

void aesExpandEncryptKey256(const uint8_t key[kAes256KeySize], AesKeySchedule& schedule);
// The schedule of the equivalent inverse cipher, round keys in the order decryption uses them.
void aesExpandDecryptKey256(const uint8_t key[kAes256KeySize], AesKeySchedule& schedule);

// One block; 0 on success, 1 (output untouched) when the round field is not 160, 192 or 224.
int aesEncryptBlock(const uint8_t input[kAesBlockSize], uint8_t output[kAesBlockSize], const AesKeySchedule& schedule);
int aesDecryptBlock(const uint8_t input[kAesBlockSize], uint8_t output[kAesBlockSize], const AesKeySchedule& schedule);

// CBC over whole blocks; `chain` carries the chaining value in and out. Input and output may be
// the same buffer. False (nothing written) when the round field is not valid.
bool aesCbcEncryptBlocks(const AesKeySchedule& schedule, uint8_t chain[kAesBlockSize], const uint8_t* input,
                         uint8_t* output, size_t blocks);
bool aesCbcDecryptBlocks(const AesKeySchedule& schedule, uint8_t chain[kAesBlockSize], const uint8_t* input,
                         uint8_t* output, size_t blocks);
