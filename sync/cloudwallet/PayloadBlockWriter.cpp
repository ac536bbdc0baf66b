/*
 * Packs a byte stream into encrypted blocks and hands them to the section writer many at a time.
 * append fills m_piece, sealPiece puts random bytes and the piece straight into the batch buffer,
 * encrypts them there and adds the section header, and writeBatch sends the batch out. Call finish
 * once, after the last append; after an error from either, stop using the object.
 */
#include "sync/cloudwallet/PayloadBlockWriter.h"

#include "base/SecureWipe.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/ContainerAes.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <algorithm>
#include <cstring>

namespace Sync {

namespace {

// 64 blocks are about 66 KiB of file: one write, one request for random bytes.
constexpr uint32_t kBatchBlocks = 64;
constexpr size_t kBlockSectionRoom = kSbffHeaderSize + kMaxBlockSize + 3;

} // namespace

// The key and the writer are held by reference and must outlive this object. m_randomUsed starts
// at its limit, so the first piece sealed fetches random bytes.
PayloadBlockWriter::PayloadBlockWriter(const ByteBuffer& key, sbffWriter& writer)
    : m_key(key), m_writer(writer), m_random(size_t(kBatchBlocks) * kBlockRandomBytes), m_randomUsed(kBatchBlocks),
      m_batch(kBatchBlocks * kBlockSectionRoom)
{}

PayloadBlockWriter::~PayloadBlockWriter()
{
    cpplib::secureWipe(m_piece, sizeof m_piece);
    cpplib::secureWipe(m_random.data(), m_random.size());
    cpplib::secureWipe(m_batch.data(), m_batch.size());
}

int32_t PayloadBlockWriter::append(const uint8_t* data, size_t length)
{
    while (length > 0) {
        // A full piece waits for more bytes: only the stream's last piece may be short.
        if (m_filled == kPayloadPiece)
            if (const int32_t rc = sealPiece())
                return rc;
        // Never 0, since a full piece has just been sealed.
        const uint32_t n = uint32_t(std::min<size_t>(length, kPayloadPiece - m_filled));
        std::memcpy(m_piece + m_filled, data, n);
        m_filled += n;
        data += n;
        length -= n;
    }
    return 0;
}

int32_t PayloadBlockWriter::finish()
{
    // Seals even when nothing was appended, so an empty stream still yields one block, holding
    // only random bytes.
    if (const int32_t rc = sealPiece())
        return rc;
    // If that piece filled the batch, it has already gone out, and writeSections accepts the zero
    // bytes left.
    return writeBatch();
}

int32_t PayloadBlockWriter::sealPiece()
{
    if (m_randomUsed == kBatchBlocks) {
        if (!containerRandomBytes(m_random.data(), uint32_t(m_random.size())))
            return kEncryptFailed;
        m_randomUsed = 0;
    }
    uint8_t* section = m_batch.data() + m_batchUsed;
    uint8_t* block = section + kSbffHeaderSize;
    uint8_t* random = m_random.data() + size_t(m_randomUsed++) * kBlockRandomBytes;
    std::memcpy(block, random, kBlockRandomBytes);
    cpplib::secureWipe(random, kBlockRandomBytes);
    std::memcpy(block + kBlockRandomBytes, m_piece, m_filled);
    // The random bytes and the piece, rounded up to the next multiple of 16 with at least one byte
    // to spare for padding: a piece of 100 bytes makes 116 and gets 128, a full 1024 makes 1040
    // and gets 1056.
    const uint32_t capacity = m_filled / 16 * 16 + 2 * kBlockRandomBytes;
    uint32_t length = 0;
    if (const int32_t rc = encryptBlock(m_key, block, m_filled + kBlockRandomBytes, capacity, length))
        return rc;
    sbffSectionHeader(kPayloadBlockTag, kSbffBytes, length, section);
    const uint32_t padding = (4 - length % 4) % 4;
    std::memset(block + length, 0, padding);
    m_batchUsed += kSbffHeaderSize + length + padding;
    m_filled = 0;
    return ++m_batchBlocks == kBatchBlocks ? writeBatch() : 0;
}

int32_t PayloadBlockWriter::writeBatch()
{
    const int32_t rc = m_writer.writeSections(m_batch.data(), m_batchUsed);
    m_batchUsed = 0;
    m_batchBlocks = 0;
    return rc;
}

} // namespace Sync
