/*
 * Computes MD5 over data that may arrive in pieces. Init sets the starting state, update
 * compresses each full 64-byte block and keeps the remainder in the context, and final pads,
 * writes the digest and wipes the context. A context must therefore be initialized again before it
 * is reused. The bit count also tells how many bytes are waiting in the block buffer.
 */
#include "walletcrypto/Md5.h"

#include "base/SecureWipe.h"
#include "walletcrypto/ByteOrder.h"

#include <cstring>

namespace {

constexpr uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

// One row per round, and the four amounts repeat within it: step 17 is in round 1 at column 1 and
// rotates by 9.
constexpr int kShift[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

} // namespace

void md5Init(Md5Context& context)
{
    context.state[0] = 0x67452301;
    context.state[1] = 0xefcdab89;
    context.state[2] = 0x98badcfe;
    context.state[3] = 0x10325476;
    context.bitCount[0] = context.bitCount[1] = 0;
}

void md5Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = loadLittleEndian32(block + 4 * i);

    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int g;
        switch (round) {
        case 0:
            f = (b & c) | (~b & d);
            g = i;
            break;
        case 1:
            f = (d & b) | (~d & c);
            // Each round reads all 16 words in its own order; here steps 16, 17 and 18 take words
            // 1, 6 and 11.
            g = (5 * i + 1) % 16;
            break;
        case 2:
            f = b ^ c ^ d;
            g = (3 * i + 5) % 16;
            break;
        default:
            f = c ^ (b | ~d);
            g = (7 * i) % 16;
            break;
        }
        const uint32_t rotated = rotateLeft32(a + f + kSine[i] + x[g], kShift[round][i % 4]);
        // The order matters: each variable passes on its old value before it is overwritten, and b
        // is changed last, after c has taken it.
        a = d;
        d = c;
        c = b;
        b += rotated;
    }
    // The block's result is added to the previous state, which chains the blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void md5Update(Md5Context& context, const void* data, uint32_t length)
{
    // Returning here lets an empty update carry a null pointer, which would otherwise reach
    // memcpy.
    if (length == 0)
        return;
    const uint8_t* input = static_cast<const uint8_t*>(data);
    uint32_t used = (context.bitCount[0] >> 3) & 63;
    const uint32_t addedBits = length << 3;
    context.bitCount[0] += addedBits;
    // A sum smaller than what was added means the low word wrapped, so one is carried. The shift
    // by 3 also drops the top three bits of the length, which `length >> 29` adds to the high
    // word.
    if (context.bitCount[0] < addedBits)
        ++context.bitCount[1];
    context.bitCount[1] += length >> 29;

    uint32_t offset = 0;
    if (used) {
        // Tops up a partly filled block first; if it is still not full, the bytes wait for the
        // next call.
        const uint32_t take = length < 64 - used ? length : 64 - used;
        std::memcpy(context.block + used, input, take);
        offset = take;
        used += take;
        if (used < 64)
            return;
        md5Transform(context.state, context.block);
    }
    // Full blocks are compressed straight from the input. The offset never exceeds the length, so
    // the subtraction cannot wrap.
    for (; length - offset >= 64; offset += 64)
        md5Transform(context.state, input + offset);
    if (offset < length)
        std::memcpy(context.block, input + offset, length - offset);
}

void md5Final(Md5Context& context, uint8_t digest[kMd5DigestSize])
{
    // The count is saved before padding, because the padding updates below advance it.
    uint8_t lengthBytes[8];
    storeLittleEndian32(lengthBytes, context.bitCount[0]);
    storeLittleEndian32(lengthBytes + 4, context.bitCount[1]);

    static const uint8_t kPadding[64] = {0x80};
    const uint32_t used = (context.bitCount[0] >> 3) & 63;
    // Pads to 56 bytes modulo 64, leaving eight for the length: 10 used bytes get 46 more, while
    // 60 get 60 and spill into another block.
    md5Update(context, kPadding, used < 56 ? 56 - used : 120 - used);
    md5Update(context, lengthBytes, 8);
    for (int i = 0; i < 4; ++i)
        storeLittleEndian32(digest + 4 * i, context.state[i]);
    cpplib::secureWipe(&context, sizeof context);
}

void md5OfBuffer(uint8_t digest[kMd5DigestSize], const void* data, uint32_t length)
{
    Md5Context context;
    md5Init(context);
    md5Update(context, data, length);
    md5Final(context, digest);
}

void computeMd5(uint8_t digest[kMd5DigestSize], const void* data, uint32_t length)
{
    md5OfBuffer(digest, data, length);
}
