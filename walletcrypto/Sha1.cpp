/*
 * Computes SHA-1 over data that arrives in pieces of arbitrary length. sha1Init, the sha1Update
 * calls and sha1Final must run in that order; partial blocks wait in the context while whole ones
 * go straight to sha1Blocks, which picks the processor's SHA instructions or the portable loop.
 * Both paths must give the same state.
 */
#include "walletcrypto/Sha1.h"

#include "base/SecureWipe.h"
#include "walletcrypto/ByteOrder.h"
#include "walletcrypto/ShaInstructions.h"

#include <cstring>

namespace {

void sha1BlocksPortable(uint32_t state[5], const uint8_t* blocks, size_t count)
{
    for (; count; --count, blocks += kSha1BlockSize) {
        uint32_t w[80];
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian32(blocks + 4 * t);
        // Expands 16 message words to 80; word 16 mixes words 13, 8, 2 and 0.
        for (int t = 16; t < 80; ++t)
            w[t] = rotateLeft32(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

        uint32_t a = state[0], b = state[1], c = state[2], d = state[3], e = state[4];
        for (int t = 0; t < 80; ++t) {
            uint32_t f, k;
            if (t < 20) {
                f = (b & c) | (~b & d);
                k = 0x5a827999;
            } else if (t < 40) {
                f = b ^ c ^ d;
                k = 0x6ed9eba1;
            } else if (t < 60) {
                f = (b & c) | (b & d) | (c & d);
                k = 0x8f1bbcdc;
            } else {
                f = b ^ c ^ d;
                k = 0xca62c1d6;
            }
            // Unsigned additions wrap modulo 2^32, as SHA-1 requires.
            const uint32_t temp = rotateLeft32(a, 5) + f + e + k + w[t];
            e = d;
            d = c;
            c = rotateLeft32(b, 30);
            b = a;
            a = temp;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
    }
}

} // namespace

void sha1Blocks(uint32_t state[5], const uint8_t* blocks, size_t count)
{
#ifdef KESTRIN_CRYPTO_X86
    if (CryptoAcceleration::shaInstructions()) {
        sha1BlocksWithInstructions(state, blocks, count);
        return;
    }
#endif
    sha1BlocksPortable(state, blocks, count);
}

void sha1Init(Sha1Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.state[4] = 0xc3d2e1f0;
    context.bitCount = 0;
}

void sha1Transform(uint32_t state[5], const uint8_t block[kSha1BlockSize]) { sha1Blocks(state, block, 1); }

void sha1Update(Sha1Context& context, const void* data, uint32_t length)
{
    if (length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    // Bytes waiting in the block, read before the count grows: 60 bytes so far are counted as 480
    // bits and give 60.
    const uint32_t used = uint32_t(context.bitCount >> 3) & 63;
    context.bitCount += uint64_t(length) << 3;

    uint32_t offset = 0;
    if (used) {
        // With 60 bytes waiting and 100 new ones, 4 complete the block, 64 are hashed in place and
        // 32 are kept.
        const uint32_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context.block + used, input, take);
        offset = take;
        if (used + take < 64)
            return;
        sha1Blocks(context.state, context.block, 1);
    }
    const uint32_t whole = (length - offset) / 64;
    // The number of whole blocks may be 0, in which case the state stays as it is.
    sha1Blocks(context.state, input + offset, whole);
    offset += whole * 64;
    if (offset < length)
        std::memcpy(context.block, input + offset, length - offset);
}

void sha1Final(Sha1Context& context, uint8_t digest[kSha1DigestSize])
{
    uint32_t used = uint32_t(context.bitCount >> 3) & 63;
    context.block[used++] = 0x80;
    // The last 8 bytes hold the bit count. A 55-byte message just fits with its 0x80 marker; a
    // 56-byte one leaves used at 57 and needs a second block.
    if (used > 56) {
        std::memset(context.block + used, 0, 64 - used);
        sha1Blocks(context.state, context.block, 1);
        used = 0;
    }
    std::memset(context.block + used, 0, 56 - used);
    // The count covers the message alone, not the padding: "abc" stores 24.
    storeBigEndian64(context.block + 56, context.bitCount);
    sha1Blocks(context.state, context.block, 1);
    for (int i = 0; i < 5; ++i)
        storeBigEndian32(digest + 4 * i, context.state[i]);
    cpplib::secureWipe(&context, sizeof context);
}
