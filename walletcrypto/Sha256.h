#pragma once
#include <cstddef>
#include <cstdint>

// SHA-256 (FIPS 180-4): the password digest behind the wallet keys.
struct Sha256Context {
    uint32_t state[8];
    uint32_t byteCount[2]; // low half, high half
    uint8_t block[64];
};

constexpr int kSha256DigestSize = 32;
constexpr int kSha256BlockSize = 64;

void sha256Init(Sha256Context& context);
void sha256Update(Sha256Context& context, const void* data, size_t length);
void sha256Transform(uint32_t state[8], const uint8_t block[kSha256BlockSize]);
// Writes the digest, then wipes the context.
void sha256Final(Sha256Context& context, uint8_t digest[kSha256DigestSize]);

// Runs the compression over `count` consecutive blocks.
void sha256Blocks(uint32_t state[8], const uint8_t* blocks, size_t count);
