/*
 * Compresses one chunk of input into that chunk's own output buffer. deflateChunk opens a raw
 * deflate stream, deflateInto primes it with the history, runs it to a flush or the final block
 * and takes the checksum, and the outcome lands in the chunk's status. Apart from the allocator
 * hooks, a call touches only its chunk and its own z_stream, so different chunks can be deflated
 * on different threads at once.
 */
#include "sync/cloudwallet/DeflateChunk.h"

#include "base/SecureWipe.h"
#include "sync/cloudwallet/CloudWalletCodes.h"

#include <cerrno>
#include <cstring>
#include <new>

namespace Sync {

namespace {

// deflateInit's own parameters, so that a wallet of one chunk deflates to the same bytes.
constexpr int kMemLevel = 8;
// Room for the sync flush's empty stored block beyond deflateBound.
constexpr size_t kFlushRoom = 64;

// Read without a lock by each deflateChunk, so change them only while no deflate is running.
alloc_func g_chunkAllocate = Z_NULL;
free_func g_chunkRelease = Z_NULL;

int32_t deflateInto(z_stream& zs, DeflateChunk& chunk)
{
    if (chunk.history > 0 && deflateSetDictionary(&zs, chunk.data() - chunk.history, chunk.history) != Z_OK)
        return kDeflateFailed;
    chunk.output.reserve(deflateBound(&zs, chunk.length) + kFlushRoom);
    zs.next_in = chunk.data();
    zs.avail_in = chunk.length;
    const int flush = chunk.last ? Z_FINISH : Z_SYNC_FLUSH;
    chunk.produced = 0;
    for (;;) {
        // Worked out anew each round, because growing the output moves the buffer.
        zs.next_out = chunk.output.data() + chunk.produced;
        zs.avail_out = uInt(chunk.output.size() - chunk.produced);
        const int rc = deflate(&zs, flush);
        chunk.produced = chunk.output.size() - zs.avail_out;
        if (rc == Z_STREAM_END)
            break;
        if (rc != Z_OK)
            return kDeflateFailed;
        if (!chunk.last && zs.avail_out > 0)
            break; // flushed whole
        chunk.output.reserve(chunk.output.size() * 2, chunk.produced);
    }
    // Leaves out the history, which the chunk before has already counted.
    chunk.adler = adler32(adler32(0L, Z_NULL, 0), chunk.data(), chunk.length);
    return 0;
}

} // namespace

ChunkBytes::~ChunkBytes() { cpplib::secureWipe(m_bytes.get(), m_size); }

// Never shrinks, so a reused chunk keeps its buffers. `keep` must not exceed the old size.
void ChunkBytes::reserve(size_t size, size_t keep)
{
    if (size <= m_size)
        return;
    std::unique_ptr<uint8_t[]> bigger = std::make_unique_for_overwrite<uint8_t[]>(size);
    if (keep > 0)
        std::memcpy(bigger.get(), m_bytes.get(), keep);
    cpplib::secureWipe(m_bytes.get(), m_size);
    m_bytes = std::move(bigger);
    m_size = size;
}

void deflateChunk(DeflateChunk& chunk)
{
    z_stream zs{};
    zs.zalloc = g_chunkAllocate;
    zs.zfree = g_chunkRelease;
    // Negative window bits make zlib leave out its header and checksum, which would otherwise land
    // in the middle of the joined stream.
    if (deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, kMemLevel, Z_DEFAULT_STRATEGY) != Z_OK) {
        chunk.status = kDeflateFailed;
        return;
    }
    // An exception leaving a worker thread would end the process, and one passing through here
    // would skip deflateEnd.
    try {
        chunk.status = deflateInto(zs, chunk);
    } catch (const std::bad_alloc&) {
        chunk.status = -ENOMEM;
    }
    deflateEnd(&zs);
}

void setChunkAllocatorForTesting(alloc_func allocate, free_func release)
{
    g_chunkAllocate = allocate;
    g_chunkRelease = release;
}

} // namespace Sync
