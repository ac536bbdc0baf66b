#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <zlib.h>

namespace Sync {

// One piece of a zlib stream deflated on its own: a raw deflate at zlib's default level, primed
// with the bytes before the piece so that it compresses as well as one long deflate would, and
// ended with a sync flush (or, for the last piece, the final block) so that the pieces join into
// one stream.
constexpr uint32_t kDeflateWindow = 32 * 1024;
constexpr uint32_t kDeflateChunk = 128 * 1024;

// Bytes that are written before they are read, so never zero-filled (a store fills megabytes of
// them), and wiped when freed: they held the wallet.
class ChunkBytes {
public:
    ChunkBytes() = default;
    ~ChunkBytes();
    ChunkBytes(const ChunkBytes&) = delete;
    ChunkBytes& operator=(const ChunkBytes&) = delete;

    uint8_t* data() { return m_bytes.get(); }
    size_t size() const { return m_size; }
    // Room for at least `size` bytes, the first `keep` kept.
    void reserve(size_t size, size_t keep = 0);

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    size_t m_size = 0;
};

struct DeflateChunk {
    // The window of bytes before the chunk, right-aligned, then the chunk's own bytes.
    ChunkBytes input;
    uint32_t history = 0;
    uint32_t length = 0;
    bool last = false;

    ChunkBytes output;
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
