/*
 * Runs libb64's encoder and decoder over whole buffers. Both functions work out the room they need
 * in 64 bits, refuse what a 32-bit size can't hold, and then pass the input piece by piece through
 * one coder state.
 */
#include "walletmodel/xml/Base64.h"

extern "C" {
#include <b64/cdecode.h>
#include <b64/cencode.h>
}

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// libb64 takes int lengths; its state carries across calls, so long inputs go in pieces.
constexpr size_t kPiece = size_t(INT_MAX / 4) * 3;

} // namespace

ByteBuffer base64Encode(const void* bytes, size_t length)
{
    if (!bytes || length == 0)
        return {};
    // Room for the groups, a line break per 72 characters, the last group, the final line break
    // and the NUL.
    const uint64_t groups = length / 3;
    // For 54 bytes: 18 groups, 72 + 79 / 72 + 9 = 82.
    const uint64_t size = groups * 4 + (groups * 4 + 7) / 72 + 9;
    if (size > UINT32_MAX)
        return {};
    ByteBuffer text{uint32_t(size)};
    if (text.empty())
        return {};

    base64_encodestate state;
    base64_init_encodestate(&state);
    char* out = reinterpret_cast<char*>(text.data());
    const char* in = static_cast<const char*>(bytes);
    for (size_t done = 0; done < length;) {
        const size_t piece = length - done < kPiece ? length - done : kPiece;
        out += base64_encode_block(in + done, int(piece), out, &state);
        done += piece;
    }
    // Writes the group left open in the state; without it the last one or two bytes of an input
    // not divisible by 3 would be lost.
    out += base64_encode_blockend(out, &state);
    *out = '\0';
    return text;
}

bool base64Decode(const char* text, ByteBuffer& bytes)
{
    // Cleared first, so that each failure below leaves it empty.
    bytes.clear();
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    // Three bytes more than the full groups need, for an incomplete last group; so the size is
    // never 0.
    const uint64_t size = uint64_t(length / 4) * 3 + 3;
    if (size > UINT32_MAX)
        return false;
    ByteBuffer decoded{uint32_t(size)};
    if (decoded.empty())
        return false;

    base64_decodestate state;
    base64_init_decodestate(&state);
    char* out = reinterpret_cast<char*>(decoded.data());
    size_t produced = 0;
    for (size_t done = 0; done < length;) {
        const size_t piece = length - done < kPiece ? length - done : kPiece;
        produced += size_t(base64_decode_block(text + done, int(piece), out + produced, &state));
        done += piece;
    }
    // A text of passed-over characters alone is valid and stands for no bytes.
    if (produced == 0)
        return true;
    bytes = ByteBuffer(decoded.data(), uint32_t(produced));
    if (bytes.empty())
        return false;
    return true;
}
