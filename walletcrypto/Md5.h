#pragma once
#include <cstdint>

// MD5 (RFC 1321). Wallets of formats 1 to 12 store it as their password hash and card records
// use it as the identity of embedded files.
struct Md5Context {
    uint32_t state[4];
    uint32_t bitCount[2]; // low half, high half
    uint8_t block[64];
};

constexpr int kMd5DigestSize = 16;

void md5Init(Md5Context& context);
void md5Update(Md5Context& context, const void* data, uint32_t length);
void md5Transform(uint32_t state[4], const uint8_t block[64]);
// Writes the digest, then wipes the whole context.
void md5Final(Md5Context& context, uint8_t digest[kMd5DigestSize]);

void md5OfBuffer(uint8_t digest[kMd5DigestSize], const void* data, uint32_t length);
void computeMd5(uint8_t digest[kMd5DigestSize], const void* data, uint32_t length);
