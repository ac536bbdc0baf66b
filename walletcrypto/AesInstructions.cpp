/*
 * Runs AES blocks and CBC on the x86 AES instructions for 10, 12 or 14 rounds. The exported
 * functions pick an AesRounds instance by round count, which loads the schedule into RoundKeys and
 * works on 16-byte blocks. Nothing here checks the processor or the round field; the caller must
 * do both first. Decryption needs the schedule prepared for it, with reversed and transformed
 * round keys.
 */
#include "walletcrypto/AesInstructions.h"

#ifdef KESTRIN_CRYPTO_X86

#include <immintrin.h>

// Allows the AES instructions in the marked functions without turning them on for the whole build,
// so those functions may run only on a processor that has them.
#define AES_TARGET __attribute__((target("aes,sse4.1")))
// Helpers are inlined into callers, which must carry the same target.
#define AES_INLINE AES_TARGET __attribute__((always_inline)) inline

namespace {

constexpr int kParallelBlocks = 8;

// Unaligned access, because callers' data buffers may start at any address.
AES_INLINE __m128i load(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
AES_INLINE void store(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

// The round keys held as vectors, so a CBC run loads them once instead of for each block. The
// round count is a template parameter, which gives the loops a fixed length to unroll.
template <int Rounds>
struct RoundKeys {
    __m128i key[Rounds + 1];

    AES_INLINE explicit RoundKeys(const uint32_t* words)
    {
#pragma GCC unroll 16
        // Reads 4 * (Rounds + 1) words, 60 for 14 rounds. Their little-endian layout is already
        // the byte order the instructions expect.
        for (int i = 0; i <= Rounds; ++i)
            key[i] = load(words + 4 * i);
    }

    AES_INLINE __m128i encrypt(__m128i block) const
    {
        block = _mm_xor_si128(block, key[0]);
#pragma GCC unroll 16
        for (int i = 1; i < Rounds; ++i)
            block = _mm_aesenc_si128(block, key[i]);
        // The final instruction leaves out the column mixing, as the cipher's last round requires.
        return _mm_aesenclast_si128(block, key[Rounds]);
    }

    AES_INLINE __m128i decrypt(__m128i block) const
    {
        block = _mm_xor_si128(block, key[0]);
#pragma GCC unroll 16
        // This instruction adds the round key after the inverse column mixing, so the middle keys
        // must have been through that mixing too.
        for (int i = 1; i < Rounds; ++i)
            block = _mm_aesdec_si128(block, key[i]);
        return _mm_aesdeclast_si128(block, key[Rounds]);
    }

    // Several independent blocks at once keep the pipelined AES unit busy.
    AES_INLINE void decryptParallel(__m128i (&blocks)[kParallelBlocks]) const
    {
#pragma GCC unroll 8
        for (auto& b : blocks)
            b = _mm_xor_si128(b, key[0]);
#pragma GCC unroll 16
        // Each round is applied to the eight blocks before the next round starts, so an
        // instruction need not wait for the one just before it.
        for (int i = 1; i < Rounds; ++i) {
#pragma GCC unroll 8
            for (auto& b : blocks)
                b = _mm_aesdec_si128(b, key[i]);
        }
#pragma GCC unroll 8
        for (auto& b : blocks)
            b = _mm_aesdeclast_si128(b, key[Rounds]);
    }
};

// The operations for one round count.
template <int Rounds>
struct AesRounds {
    AES_TARGET static void encryptOne(const uint32_t* words, const uint8_t* input, uint8_t* output)
    {
        store(output, RoundKeys<Rounds>(words).encrypt(load(input)));
    }

    AES_TARGET static void decryptOne(const uint32_t* words, const uint8_t* input, uint8_t* output)
    {
        store(output, RoundKeys<Rounds>(words).decrypt(load(input)));
    }

    AES_TARGET static void cbcEncrypt(const uint32_t* words, uint8_t* chain, const uint8_t* input, uint8_t* output,
                                      size_t blocks)
    {
        const RoundKeys<Rounds> keys(words);
        __m128i value = load(chain);
        // Encryption goes block by block, because each input depends on the ciphertext before it.
        for (size_t i = 0; i < blocks; ++i) {
            value = keys.encrypt(_mm_xor_si128(value, load(input + 16 * i)));
            store(output + 16 * i, value);
        }
        store(chain, value);
    }

    AES_TARGET static void cbcDecrypt(const uint32_t* words, uint8_t* chain, const uint8_t* input, uint8_t* output,
                                      size_t blocks)
    {
        const RoundKeys<Rounds> keys(words);
        __m128i previous = load(chain);
        size_t i = 0;
        // Takes full groups of eight: 19 blocks make two groups, and the loop below handles the
        // remaining three.
        for (; i + kParallelBlocks <= blocks; i += kParallelBlocks) {
            __m128i cipher[kParallelBlocks], plain[kParallelBlocks];
#pragma GCC unroll 8
            for (int k = 0; k < kParallelBlocks; ++k)
                plain[k] = cipher[k] = load(input + 16 * (i + k)); // all read before any write: in place is safe
            keys.decryptParallel(plain);
            // The first block of a group is chained to the ciphertext before the group, the other
            // seven to their neighbours within it.
            store(output + 16 * i, _mm_xor_si128(plain[0], previous));
#pragma GCC unroll 8
            for (int k = 1; k < kParallelBlocks; ++k)
                store(output + 16 * (i + k), _mm_xor_si128(plain[k], cipher[k - 1]));
            // Taken from the saved ciphertext, since in place the input has been overwritten by
            // now.
            previous = cipher[kParallelBlocks - 1];
        }
        for (; i < blocks; ++i) {
            const __m128i cipher = load(input + 16 * i);
            store(output + 16 * i, _mm_xor_si128(keys.decrypt(cipher), previous));
            previous = cipher;
        }
        // Hands the last ciphertext block back so that a further call can continue the run; with
        // zero blocks the chain is unchanged.
        store(chain, previous);
    }
};

} // namespace

void aesEncryptBlockWithInstructions(const uint32_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output)
{
    switch (rounds) {
    case 10: return AesRounds<10>::encryptOne(roundKeys, input, output);
    case 12: return AesRounds<12>::encryptOne(roundKeys, input, output);
    // Any other count is treated as 14, here and in the functions below.
    default: return AesRounds<14>::encryptOne(roundKeys, input, output);
    }
}

void aesDecryptBlockWithInstructions(const uint32_t* roundKeys, int rounds, const uint8_t* input, uint8_t* output)
{
    switch (rounds) {
    case 10: return AesRounds<10>::decryptOne(roundKeys, input, output);
    case 12: return AesRounds<12>::decryptOne(roundKeys, input, output);
    default: return AesRounds<14>::decryptOne(roundKeys, input, output);
    }
}

void aesCbcEncryptWithInstructions(const uint32_t* roundKeys, int rounds, uint8_t* chain, const uint8_t* input,
                                   uint8_t* output, size_t blocks)
{
    switch (rounds) {
    case 10: return AesRounds<10>::cbcEncrypt(roundKeys, chain, input, output, blocks);
    case 12: return AesRounds<12>::cbcEncrypt(roundKeys, chain, input, output, blocks);
    default: return AesRounds<14>::cbcEncrypt(roundKeys, chain, input, output, blocks);
    }
}

void aesCbcDecryptWithInstructions(const uint32_t* roundKeys, int rounds, uint8_t* chain, const uint8_t* input,
                                   uint8_t* output, size_t blocks)
{
    switch (rounds) {
    case 10: return AesRounds<10>::cbcDecrypt(roundKeys, chain, input, output, blocks);
    case 12: return AesRounds<12>::cbcDecrypt(roundKeys, chain, input, output, blocks);
    default: return AesRounds<14>::cbcDecrypt(roundKeys, chain, input, output, blocks);
    }
}

#endif
