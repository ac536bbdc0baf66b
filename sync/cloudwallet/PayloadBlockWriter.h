#pragma once
#include "base/ByteBuffer.h"
#include "sync/cloudwallet/CloudWalletPayload.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Sync {

class sbffWriter;

// Cuts a compressed stream into pieces of at most 1024 bytes, in order, and writes each as a
// "WBLK" block: 16 fresh random bytes and the piece, encrypted under the key. Blocks go out in
// batches, and the random bytes of a batch come from one request; they are wiped once used.
class PayloadBlockWriter {
public:
    PayloadBlockWriter(const ByteBuffer& key, sbffWriter& writer);
    ~PayloadBlockWriter();
    PayloadBlockWriter(const PayloadBlockWriter&) = delete;
    PayloadBlockWriter& operator=(const PayloadBlockWriter&) = delete;

    int32_t append(const uint8_t* data, size_t length);
    // Writes the last piece and every block still held.
    int32_t finish();

private:
    int32_t sealPiece();
    int32_t writeBatch();

    const ByteBuffer& m_key;
    sbffWriter& m_writer;
    uint8_t m_piece[kPayloadPiece] = {};
    uint32_t m_filled = 0;
    std::vector<uint8_t> m_random;
    uint32_t m_randomUsed;
    std::vector<uint8_t> m_batch;
    size_t m_batchUsed = 0;
    uint32_t m_batchBlocks = 0;
};

} // namespace Sync
