/*
 * Converts between byte arrays and words by shifting single bytes, so pointers need no alignment.
 * The caller must provide four bytes for a 32-bit access and eight for the 64-bit store.
 */
#pragma once
#include <cstdint>
#include <cstring>

// Fixed-order loads and stores of 32- and 64-bit words, whatever the processor's own order.

inline uint32_t loadBigEndian32(const uint8_t* p)
{
    // Each byte is widened before its shift; as a plain int, a high byte moved by 24 could reach
    // the sign bit.
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

inline uint32_t loadLittleEndian32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void storeBigEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}

inline void storeLittleEndian32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

inline void storeBigEndian64(uint8_t* p, uint64_t v)
{
    storeBigEndian32(p, uint32_t(v >> 32));
    storeBigEndian32(p + 4, uint32_t(v));
}

// Here and below n must be 1 to 31: with 0 the opposite shift would be by 32, which is undefined.
inline uint32_t rotateLeft32(uint32_t v, int n) { return (v << n) | (v >> (32 - n)); }
inline uint32_t rotateRight32(uint32_t v, int n) { return (v >> n) | (v << (32 - n)); }
