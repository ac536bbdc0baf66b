/*
 * Computes HMAC-SHA1 from two SHA-1 states that have already absorbed the padded key, one for the
 * inner hash and one for the outer. The constructor derives both, and each MAC starts from copies,
 * so one key object serves many messages. Messages of general length go through mac; 20-byte ones
 * can use macOfDigestBlock after a single prepareDigestBlock.
 */
#include "walletcrypto/HmacSha1.h"

#include "base/SecureWipe.h"
#include "walletcrypto/ByteOrder.h"

#include <cstring>

namespace {

// The SHA-1 state after one block of the key XORed with `pad`.
void hashPaddedKey(const uint8_t key[kSha1BlockSize], uint8_t pad, uint32_t state[5])
{
    uint8_t block[kSha1BlockSize];
    for (int i = 0; i < kSha1BlockSize; ++i)
        block[i] = key[i] ^ pad;
    Sha1Context context;
    sha1Init(context);
    // Exactly one full block is hashed, so the bare compression is enough; finalizing would add
    // padding and end the hash too early.
    sha1Transform(context.state, block);
    std::memcpy(state, context.state, sizeof context.state);
    cpplib::secureWipe(block, sizeof block);
    cpplib::secureWipe(&context, sizeof context);
}

void storeState(const uint32_t state[5], uint8_t out[kSha1DigestSize])
{
    for (int i = 0; i < 5; ++i)
        storeBigEndian32(out + 4 * i, state[i]);
}

} // namespace

HmacSha1Key::HmacSha1Key(const void* key, uint32_t keyLength)
{
    // Short keys are extended with zeros to 64 bytes. A longer key leaves its 20-byte digest
    // followed by 44 zeros.
    uint8_t paddedKey[kSha1BlockSize] = {};
    if (keyLength > kSha1BlockSize) {
        Sha1Context context;
        sha1Init(context);
        sha1Update(context, key, keyLength);
        sha1Final(context, paddedKey);
    } else if (keyLength) {
        std::memcpy(paddedKey, key, keyLength);
    }
    hashPaddedKey(paddedKey, 0x36, m_inner);
    hashPaddedKey(paddedKey, 0x5c, m_outer);
    cpplib::secureWipe(paddedKey, sizeof paddedKey);
}

HmacSha1Key::~HmacSha1Key()
{
    cpplib::secureWipe(m_inner, sizeof m_inner);
    cpplib::secureWipe(m_outer, sizeof m_outer);
}

void HmacSha1Key::mac(const void* data, uint32_t length, uint8_t out[kHmacSha1Size]) const
{
    Sha1Context context;
    std::memcpy(context.state, m_inner, sizeof m_inner);
    // The copied state already covers the 64-byte key block, so counting starts at 512 bits;
    // otherwise the length in the final padding would be wrong.
    context.bitCount = kSha1BlockSize * 8;
    sha1Update(context, data, length);
    uint8_t innerDigest[kSha1DigestSize];
    sha1Final(context, innerDigest);

    // The context is reused, so both state and count must be set again after the inner hash was
    // finalized.
    std::memcpy(context.state, m_outer, sizeof m_outer);
    context.bitCount = kSha1BlockSize * 8;
    sha1Update(context, innerDigest, sizeof innerDigest);
    sha1Final(context, out);
    cpplib::secureWipe(innerDigest, sizeof innerDigest);
}

void HmacSha1Key::prepareDigestBlock(uint8_t block[kSha1BlockSize])
{
    // Byte 20 becomes 0x80, bytes 21 to 55 stay zero and the last eight hold the bit length, (64 +
    // 20) * 8 = 672.
    std::memset(block + kSha1DigestSize, 0, kSha1BlockSize - kSha1DigestSize);
    block[kSha1DigestSize] = 0x80;
    // Both hashes cover the 64-byte key block and a 20-byte message.
    storeBigEndian64(block + 56, (kSha1BlockSize + kSha1DigestSize) * 8);
}

void HmacSha1Key::macOfDigestBlock(uint8_t block[kSha1BlockSize]) const
{
    uint32_t state[5];
    std::memcpy(state, m_inner, sizeof state);
    sha1Transform(state, block);
    // Only the first 20 bytes are overwritten, so the padding behind them serves the outer hash
    // and the next call too.
    storeState(state, block);
    std::memcpy(state, m_outer, sizeof state);
    sha1Transform(state, block);
    storeState(state, block);
}

void hmacSha1(const void* data, uint32_t dataLength, const void* key, uint32_t keyLength, uint8_t mac[kHmacSha1Size])
{
    HmacSha1Key(key, keyLength).mac(data, dataLength, mac);
}
