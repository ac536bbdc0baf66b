/*
 * Computes SHA-256 incrementally, cutting input into 64-byte blocks and folding each into eight
 * state words. The context carries the state, a byte count split in two halves and the unfinished
 * block, so sha256Init has to precede the updates, and sha256Final ends its use by wiping it.
 * Compression goes through sha256Blocks, which takes the SHA instructions where available and a
 * portable loop elsewhere.
 */
#include "walletcrypto/Sha256.h"

#include "base/SecureWipe.h"
#include "walletcrypto/ByteOrder.h"
#include "walletcrypto/Sha256Constants.h"
#include "walletcrypto/ShaInstructions.h"

#include <cstring>

namespace {

void sha256BlocksPortable(uint32_t state[8], const uint8_t* blocks, size_t count)
{
    for (; count; --count, blocks += kSha256BlockSize) {
        uint32_t w[64];
        for (int t = 0; t < 16; ++t)
            w[t] = loadBigEndian32(blocks + 4 * t);
        // Word 16 is built from words 0, 1, 9 and 14, so the words must be filled in rising order.
        for (int t = 16; t < 64; ++t) {
            const uint32_t s0 = rotateRight32(w[t - 15], 7) ^ rotateRight32(w[t - 15], 18) ^ (w[t - 15] >> 3);
            const uint32_t s1 = rotateRight32(w[t - 2], 17) ^ rotateRight32(w[t - 2], 19) ^ (w[t - 2] >> 10);
            w[t] = w[t - 16] + s0 + w[t - 7] + s1;
        }

        uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
        uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
        for (int t = 0; t < 64; ++t) {
            const uint32_t sum1 = rotateRight32(e, 6) ^ rotateRight32(e, 11) ^ rotateRight32(e, 25);
            // Each bit of e picks the bit of f when set and of g when clear.
            const uint32_t choose = (e & f) ^ (~e & g);
            const uint32_t temp1 = h + sum1 + choose + kSha256RoundConstants[t] + w[t];
            const uint32_t sum0 = rotateRight32(a, 2) ^ rotateRight32(a, 13) ^ rotateRight32(a, 22);
            // Each bit takes the value that at least two of a, b and c share.
            const uint32_t majority = (a & b) ^ (a & c) ^ (b & c);
            // The order matters: the variables move down one place from the end, so that each is
            // read before it is overwritten.
            h = g;
            g = f;
            f = e;
            e = d + temp1;
            d = c;
            c = b;
            b = a;
            a = temp1 + sum0 + majority;
        }
        state[0] += a;
        state[1] += b;
        state[2] += c;
        state[3] += d;
        state[4] += e;
        state[5] += f;
        state[6] += g;
        state[7] += h;
    }
}

} // namespace

void sha256Blocks(uint32_t state[8], const uint8_t* blocks, size_t count)
{
#ifdef KESTRIN_CRYPTO_X86
    if (CryptoAcceleration::shaInstructions()) {
        sha256BlocksWithInstructions(state, blocks, count);
        return;
    }
#endif
    sha256BlocksPortable(state, blocks, count);
}

void sha256Init(Sha256Context& context)
{
    static constexpr uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
    std::memcpy(context.state, kInitial, sizeof kInitial);
    context.byteCount[0] = context.byteCount[1] = 0;
}

void sha256Transform(uint32_t state[8], const uint8_t block[kSha256BlockSize]) { sha256Blocks(state, block, 1); }

void sha256Update(Sha256Context& context, const void* data, size_t length)
{
    if (length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    // The low half suffices here, since 2^32 is a multiple of 64.
    const size_t used = context.byteCount[0] & 63;
    // Joining the halves lets a carry through: 0xFFFFFFF0 plus 32 bytes gives low 0x10 and high 1.
    const uint64_t total = (uint64_t(context.byteCount[1]) << 32 | context.byteCount[0]) + length;
    context.byteCount[0] = uint32_t(total);
    context.byteCount[1] = uint32_t(total >> 32);

    size_t offset = 0;
    if (used) {
        const size_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context.block + used, input, take);
        offset = take;
        if (used + take < 64)
            return;
        sha256Blocks(context.state, context.block, 1);
    }
    const size_t whole = (length - offset) / 64;
    sha256Blocks(context.state, input + offset, whole);
    offset += whole * 64;
    if (offset < length)
        std::memcpy(context.block, input + offset, length - offset);
}

void sha256Final(Sha256Context& context, uint8_t digest[kSha256DigestSize])
{
    // The padding stores the message length in bits, so the byte count is multiplied by 8: 3 bytes
    // become 24.
    const uint64_t bitCount = (uint64_t(context.byteCount[1]) << 32 | context.byteCount[0]) << 3;
    uint32_t used = context.byteCount[0] & 63;
    context.block[used++] = 0x80;
    // After 60 message bytes used is 61: 3 zero bytes fill this block and the length goes into
    // another one.
    if (used > 56) {
        std::memset(context.block + used, 0, 64 - used);
        sha256Blocks(context.state, context.block, 1);
        used = 0;
    }
    std::memset(context.block + used, 0, 56 - used);
    storeBigEndian64(context.block + 56, bitCount);
    sha256Blocks(context.state, context.block, 1);
    for (int i = 0; i < 8; ++i)
        storeBigEndian32(digest + 4 * i, context.state[i]);
    cpplib::secureWipe(&context, sizeof context);
}
