/*
 * Runs the SHA-1 and SHA-256 compression on the x86 SHA instructions, four rounds per group. Each
 * entry point rearranges the state into the lane order the instructions expect, unrolls the groups
 * for each block through a template, adds the saved state and finally restores the plain order.
 * Four registers serve as a ring for the message schedule.
 */
#include "walletcrypto/ShaInstructions.h"

#ifdef KESTRIN_CRYPTO_X86

#include "walletcrypto/Sha256Constants.h"

#include <immintrin.h>
#include <utility>

// Enables the instructions for single functions, not the whole build, so callers must first check
// the processor, as sha1Blocks and sha256Blocks do.
#define SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))
#define SHA_INLINE SHA_TARGET __attribute__((always_inline)) inline

namespace {

SHA_INLINE __m128i loadBlockPart(const uint8_t* block, int part, __m128i byteSwap)
{
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * part)), byteSwap);
}

// Four SHA-1 rounds of group G (0 to 19) and the message schedule that later groups need.
// msg[G % 4] holds the words of group G; e alternates between the two E registers.
template <int G>
SHA_INLINE void sha1Group(__m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4], const uint8_t* block, __m128i byteSwap)
{
    if constexpr (G < 4)
        msg[G] = loadBlockPart(block, G, byteSwap);
    const __m128i current = msg[G % 4];
    // Group 0 gets E directly from the state; later groups derive it from the A saved four rounds
    // earlier, which sha1nexte rotates by 30 and adds to the words.
    if constexpr (G == 0)
        e[0] = _mm_add_epi32(e[0], current);
    else
        e[G % 2] = _mm_sha1nexte_epu32(e[G % 2], current);
    // Saved before the rounds change abcd, as its A becomes the E of the next group.
    e[(G + 1) % 2] = abcd;
    // Words for group 4 take three steps: msg1 in group 1, the XOR in group 2 and msg2 in group 3.
    // The group limits end each step once group 19 is served.
    if constexpr (G >= 3 && G <= 18)
        msg[(G + 1) % 4] = _mm_sha1msg2_epu32(msg[(G + 1) % 4], current);
    // G / 5 selects the round function and constant: group 7 covers rounds 28 to 31 and gets 1.
    abcd = _mm_sha1rnds4_epu32(abcd, e[G % 2], G / 5);
    if constexpr (G >= 1 && G <= 16)
        msg[(G + 3) % 4] = _mm_sha1msg1_epu32(msg[(G + 3) % 4], current);
    if constexpr (G >= 2 && G <= 17)
        msg[(G + 2) % 4] = _mm_xor_si128(msg[(G + 2) % 4], current);
}

template <int... G>
SHA_INLINE void sha1AllGroups(std::integer_sequence<int, G...>, __m128i& abcd, __m128i (&e)[2], __m128i (&msg)[4],
                              const uint8_t* block, __m128i byteSwap)
{
    (sha1Group<G>(abcd, e, msg, block, byteSwap), ...);
}

// Four SHA-256 rounds of group G (0 to 15) and the message schedule that later groups need.
template <int G>
SHA_INLINE void sha256Group(__m128i& abef, __m128i& cdgh, __m128i (&msg)[4], const uint8_t* block, __m128i byteSwap)
{
    if constexpr (G < 4)
        msg[G] = loadBlockPart(block, G, byteSwap);
    const __m128i current = msg[G % 4];
    __m128i words =
        _mm_add_epi32(current, _mm_loadu_si128(reinterpret_cast<const __m128i*>(kSha256RoundConstants + 4 * G)));
    // Two rounds on the low two words. The result is the new ABEF and the old abef serves as CDGH,
    // so the names swap roles until the second call swaps them back.
    cdgh = _mm_sha256rnds2_epu32(cdgh, abef, words);
    if constexpr (G >= 3 && G <= 14) {
        // The alignment picks the words seven places back: for words 16 to 19 these are 9 to 12.
        // It must read the previous group's register before msg1 below overwrites it.
        __m128i next = _mm_add_epi32(msg[(G + 1) % 4], _mm_alignr_epi8(current, msg[(G + 3) % 4], 4));
        msg[(G + 1) % 4] = _mm_sha256msg2_epu32(next, current);
    }
    words = _mm_shuffle_epi32(words, 0x0e);
    abef = _mm_sha256rnds2_epu32(abef, cdgh, words);
    if constexpr (G >= 1 && G <= 12)
        msg[(G + 3) % 4] = _mm_sha256msg1_epu32(msg[(G + 3) % 4], current);
}

template <int... G>
SHA_INLINE void sha256AllGroups(std::integer_sequence<int, G...>, __m128i& abef, __m128i& cdgh, __m128i (&msg)[4],
                                const uint8_t* block, __m128i byteSwap)
{
    (sha256Group<G>(abef, cdgh, msg, block, byteSwap), ...);
}

} // namespace

SHA_TARGET void sha1BlocksWithInstructions(uint32_t state[5], const uint8_t* blocks, size_t count)
{
    // Reverses all 16 bytes, so the first message word lands in the highest lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0001020304050607LL, 0x08090a0b0c0d0e0fLL);
    __m128i abcd = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0x1b);
    __m128i e0 = _mm_set_epi32(int(state[4]), 0, 0, 0);
    for (; count; --count, blocks += 64) {
        const __m128i abcdSaved = abcd;
        const __m128i eSaved = e0;
        __m128i e[2] = {e0, e0};
        __m128i msg[4];
        sha1AllGroups(std::make_integer_sequence<int, 20>(), abcd, e, msg, blocks, byteSwap);
        // e[0] holds abcd from before group 19; its rotated A is the final E, added here to the
        // saved one.
        e0 = _mm_sha1nexte_epu32(e[0], eSaved);
        abcd = _mm_add_epi32(abcd, abcdSaved);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_shuffle_epi32(abcd, 0x1b));
    state[4] = uint32_t(_mm_extract_epi32(e0, 3));
}

SHA_TARGET void sha256BlocksWithInstructions(uint32_t state[8], const uint8_t* blocks, size_t count)
{
    // Swaps bytes within each word only; the first word stays in the lowest lane.
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    // The instructions want the working variables as (A, B, E, F) and (C, D, G, H).
    // Lanes are named from the highest down.
    const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state)), 0xb1);
    const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4)), 0x1b);
    __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
    __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xf0);
    for (; count; --count, blocks += 64) {
        const __m128i abefSaved = abef;
        const __m128i cdghSaved = cdgh;
        __m128i msg[4];
        sha256AllGroups(std::make_integer_sequence<int, 16>(), abef, cdgh, msg, blocks, byteSwap);
        abef = _mm_add_epi32(abef, abefSaved);
        cdgh = _mm_add_epi32(cdgh, cdghSaved);
    }
    const __m128i feba = _mm_shuffle_epi32(abef, 0x1b);
    const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xb1);
    // Stores (D, C, B, A) and then (H, G, F, E), which puts A and E in the lowest lanes and so
    // restores the order of the state array.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state), _mm_blend_epi16(feba, dchg, 0xf0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), _mm_alignr_epi8(dchg, feba, 8));
}

#endif
