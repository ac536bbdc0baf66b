#pragma once
#include <cstddef>
#include <cstdint>

// SHA-1 (FIPS 180-4): the digest under HMAC-SHA1 and PBKDF2.
struct Sha1Context {
    uint32_t state[5];
    uint64_t bitCount;
    uint8_t block[64];
};

constexpr int kSha1DigestSize = 20;
constexpr int kSha1BlockSize = 64;

void sha1Init(Sha1Context& context);
void sha1Update(Sha1Context& context, const void* data, uint32_t length);
void sha1Transform(uint32_t state[5], const uint8_t block[kSha1BlockSize]);
// Writes the digest, then wipes the context.
void sha1Final(Sha1Context& context, uint8_t digest[kSha1DigestSize]);

// Runs the compression over `count` consecutive blocks.
void sha1Blocks(uint32_t state[5], const uint8_t* blocks, size_t count);
