#pragma once
#include "walletcrypto/Sha1.h"

#include <cstdint>

constexpr int kHmacSha1Size = 20;

// HMAC-SHA1 (RFC 2104). A key longer than 64 bytes is replaced by its SHA-1 first.
void hmacSha1(const void* data, uint32_t dataLength, const void* key, uint32_t keyLength, uint8_t mac[kHmacSha1Size]);

// One HMAC-SHA1 key with its inner and outer hash states computed once, for the many HMACs
// that PBKDF2 runs under the same key. Wipes its states when destroyed.
class HmacSha1Key {
public:
    HmacSha1Key(const void* key, uint32_t keyLength);
    ~HmacSha1Key();
    HmacSha1Key(const HmacSha1Key&) = delete;
    HmacSha1Key& operator=(const HmacSha1Key&) = delete;

    void mac(const void* data, uint32_t length, uint8_t out[kHmacSha1Size]) const;

    // HMAC of a 20-byte message in place: the message is the first 20 bytes of `block`, whose
    // rest must hold the padding written by prepareDigestBlock; the MAC replaces the message.
    // Two compressions, no other work.
    void macOfDigestBlock(uint8_t block[kSha1BlockSize]) const;
    static void prepareDigestBlock(uint8_t block[kSha1BlockSize]);

private:
    uint32_t m_inner[5];
    uint32_t m_outer[5];
};
