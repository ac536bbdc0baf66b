#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>
#include <zlib.h>

namespace Sync {

// One piece of a zlib stream deflated on its own: a raw deflate at zlib's default level, primed
// with the bytes before the piece so that it compresses as well as one long deflate would, and
// ended with a sync flush (or, for the last piece, the final block) so that the pieces join into
// one stream.
constexpr uint32_t kDeflateWindow = 32 * 1024;
constexpr uint32_t kDeflateChunk = 128 * 1024;

struct DeflateChunk {
    // The window of bytes before the chunk, right-aligned, then the chunk's own bytes.
    std::vector<uint8_t> input;
    uint32_t history = 0;
    uint32_t length = 0;
    bool last = false;

    std::vector<uint8_t> output;
    size_t produced = 0;
    uLong adler = 0; // of the chunk's own bytes
    int32_t status = 0;

    uint8_t* data() { return input.data() + kDeflateWindow; }
};

// Fills the chunk's output, adler and status (8006 when zlib fails, -ENOMEM without memory).
void deflateChunk(DeflateChunk& chunk);

// zlib's allocator for the chunk streams; tests make it fail. Null functions restore zlib's own.
void setChunkAllocatorForTesting(alloc_func allocate, free_func release);

} // namespace Sync
