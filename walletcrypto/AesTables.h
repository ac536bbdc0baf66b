#pragma once
#include <cstdint>

// The AES S-boxes and the round tables of the table-driven cipher, computed at compile time
// from the field arithmetic of FIPS-197. State columns are little-endian words: the byte of
// row 0 is the low byte.
struct AesTables {
    uint8_t sbox[256];
    uint8_t inverseSbox[256];
    uint32_t encrypt[4][256]; // S-box then MixColumns, one table per row
    uint32_t decrypt[4][256]; // inverse S-box then InvMixColumns, one table per row
};

namespace aestables {

constexpr uint8_t multiply(uint8_t a, uint8_t b)
{
    uint8_t product = 0;
    while (b) {
        if (b & 1)
            product ^= a;
        a = uint8_t(a << 1) ^ ((a & 0x80) ? 0x1b : 0);
        b >>= 1;
    }
    return product;
}

constexpr uint8_t rotateLeft8(uint8_t v, int n) { return uint8_t(v << n | v >> (8 - n)); }
constexpr uint32_t rotateLeft32(uint32_t v, int n) { return n ? v << n | v >> (32 - n) : v; }

constexpr uint32_t column(uint8_t row0, uint8_t row1, uint8_t row2, uint8_t row3)
{
    return uint32_t(row0) | uint32_t(row1) << 8 | uint32_t(row2) << 16 | uint32_t(row3) << 24;
}

constexpr AesTables makeTables()
{
    AesTables tables{};
    // Powers of the generator 3 give logarithms, and with them the multiplicative inverses.
    uint8_t power[255] = {};
    uint8_t logarithm[256] = {};
    uint8_t x = 1;
    for (int i = 0; i < 255; ++i) {
        power[i] = x;
        logarithm[x] = uint8_t(i);
        x = multiply(x, 3);
    }
    for (int v = 0; v < 256; ++v) {
        const uint8_t inverse = v ? power[(255 - logarithm[v]) % 255] : 0;
        const uint8_t s = inverse ^ rotateLeft8(inverse, 1) ^ rotateLeft8(inverse, 2) ^ rotateLeft8(inverse, 3) ^
                          rotateLeft8(inverse, 4) ^ 0x63;
        tables.sbox[v] = s;
        tables.inverseSbox[s] = uint8_t(v);
    }
    for (int v = 0; v < 256; ++v) {
        const uint8_t s = tables.sbox[v];
        const uint8_t i = tables.inverseSbox[v];
        const uint32_t enc = column(multiply(s, 2), s, s, multiply(s, 3));
        const uint32_t dec = column(multiply(i, 14), multiply(i, 9), multiply(i, 13), multiply(i, 11));
        for (int row = 0; row < 4; ++row) {
            tables.encrypt[row][v] = rotateLeft32(enc, 8 * row);
            tables.decrypt[row][v] = rotateLeft32(dec, 8 * row);
        }
    }
    return tables;
}

} // namespace aestables

inline constexpr AesTables kAesTables = aestables::makeTables();
