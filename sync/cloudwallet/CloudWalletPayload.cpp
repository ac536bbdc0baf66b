/*
 * Streams the wallet file into and out of the container's payload group in small encrypted blocks.
 * Writing deflates the input, cuts the result into pieces and encrypts each; reading decrypts
 * block after block and feeds the data to one inflate state, so order matters. copyPayload moves
 * the encrypted blocks unopened. Reader and writer are used strictly forward, and after an error
 * their position lies somewhere inside the group.
 */
#include "sync/cloudwallet/CloudWalletPayload.h"

#include "base/SecureWipe.h"
#include "sync/cloudwallet/CloudWalletCodes.h"
#include "sync/cloudwallet/ContainerAes.h"
#include "sync/cloudwallet/ParallelDeflate.h"
#include "sync/cloudwallet/PayloadBlockWriter.h"
#include "sync/cloudwallet/SbffReader.h"
#include "sync/cloudwallet/SbffStreamIo.h"
#include "sync/cloudwallet/SbffTag.h"
#include "sync/cloudwallet/SbffWriter.h"

#include <cerrno>
#include <cstring>
#include <new>
#include <zlib.h>

namespace Sync {

namespace {

constexpr SbffTag kPayloadTag = sbffTag("WDAT");

bool hasKey(const ByteBuffer& key) { return key.data() && key.size() == 32; }

// Wipes a buffer that held wallet or decrypted bytes when it goes out of scope.
template <size_t N>
struct WipedBuffer {
    uint8_t bytes[N] = {};
    ~WipedBuffer() { cpplib::secureWipe(bytes, N); }
};

// Inflates one decrypted block's data; `ended` is set once the zlib stream has ended.
int32_t inflateBlock(z_stream& zs, uint8_t* data, uint32_t n, cpplib::FileStream& output, bool& ended)
{
    // A block can inflate to far more than 1024 bytes, so the output is written a piece at a time.
    // zs carries its state from one block to the next.
    WipedBuffer<kPayloadPiece> out;
    zs.next_in = data;
    zs.avail_in = n;
    for (;;) {
        zs.next_out = out.bytes;
        zs.avail_out = kPayloadPiece;
        const int rc = inflate(&zs, Z_NO_FLUSH);
        // No progress with every byte taken: the last call happened to fill the output exactly.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0)
            return 0;
        // Z_NEED_DICT ends here as well, and so does Z_BUF_ERROR with input left over.
        if (rc != Z_OK && rc != Z_STREAM_END)
            return kInflateFailed;
        const uint32_t produced = kPayloadPiece - zs.avail_out;
        if (produced > 0)
            if (const int32_t wrc = writeExactly(output, out.bytes, produced))
                return wrc;
        if (rc == Z_STREAM_END) {
            ended = true;
            return 0;
        }
        // A full output buffer may mean that zlib still holds data although the input is used up,
        // so the loop then calls inflate once more.
        if (zs.avail_in == 0 && zs.avail_out != 0)
            return 0;
    }
}

// Reads the group's begin section; 8001 when the next section is not "WDAT".
int32_t openPayloadGroup(sbffReader& reader)
{
    SbffTag tag;
    uint32_t type = 0, size = 0;
    if (const int32_t rc = reader.readHeader(tag, type, size))
        return rc;
    if (tag != kPayloadTag)
        return kUnexpectedSection;
    return reader.skip();
}

int32_t readBlocks(const ByteBuffer& key, sbffReader& reader, cpplib::FileStream& output, z_stream& zs)
{
    SbffTag tag;
    uint32_t type = 0, size = 0;
    if (const int32_t rc = reader.readHeader(tag, type, size))
        return rc;
    // Even an empty wallet deflates to a few bytes, so a group without a block cannot be complete.
    if (tag != kPayloadBlockTag)
        return kInflateFailed;
    bool ended = false;
    WipedBuffer<kMaxBlockSize> block;
    while (tag == kPayloadBlockTag) {
        // The size comes from the file and block.bytes holds 1056 bytes, so this test must stay
        // ahead of the read.
        if (size > kMaxBlockSize)
            return kDecryptFailed; // no block this program writes is longer
        if (const int32_t rc = reader.readBytes(block.bytes, size))
            return rc;
        uint32_t plain = 0;
        if (const int32_t rc = decryptBlock(key, block.bytes, size, plain))
            return rc;
        // Keeps the subtraction below from wrapping: 10 plain bytes minus 16 would become
        // 4294967290.
        if (plain < kBlockRandomBytes)
            return kDecryptFailed;
        // Blocks after the end of the zlib stream are still read and decrypted, so errors in them
        // count, but their data is dropped.
        if (!ended)
            if (const int32_t rc =
                    inflateBlock(zs, block.bytes + kBlockRandomBytes, plain - kBlockRandomBytes, output, ended))
                return rc;
        if (const int32_t rc = reader.readHeader(tag, type, size))
            return rc;
    }
    if (!ended)
        return kInflateFailed;
    if (type != kSbffGroupEnd || tag != kPayloadTag)
        return kUnexpectedSection;
    return reader.skip();
}

} // namespace

// The capacity must leave room for padding. A full piece has 1040 bytes with its random prefix, a
// multiple of 16, so it gains a whole block and needs 1056.
int32_t encryptBlock(const ByteBuffer& key, uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t& outLength)
{
    if (!hasKey(key))
        return kNoKey;
    return containerEncrypt(key.data(), buffer, length, capacity, outLength) ? 0 : kEncryptFailed;
}

int32_t decryptBlock(const ByteBuffer& key, uint8_t* buffer, uint32_t length, uint32_t& outLength)
{
    if (!hasKey(key))
        return kNoKey;
    return containerDecrypt(key.data(), buffer, length, outLength) ? 0 : kDecryptFailed;
}

int32_t writePayload(const ByteBuffer& key, cpplib::FileStream& input, sbffWriter& writer)
{
    // Checked before beginGroup, so that a missing key leaves the writer untouched.
    if (!hasKey(key))
        return kNoKey;
    if (const int32_t rc = writer.beginGroup(kPayloadTag))
        return rc;
    try {
        PayloadBlockWriter blocks(key, writer);
        const DeflateSink toBlocks = [&blocks](const uint8_t* data, size_t length) {
            return blocks.append(data, length);
        };
        if (const int32_t rc = deflateInParallel(input, toBlocks, deflateWorkerCount()))
            return rc;
        // Has to follow the deflater's last append and precede the end section, so that what it
        // writes falls inside the group.
        if (const int32_t rc = blocks.finish())
            return rc;
    } catch (const std::bad_alloc&) {
        // Callers expect a result code, so running out of memory in the block writer or the
        // deflater becomes one.
        return -ENOMEM;
    }
    return writer.endGroup(kPayloadTag);
}

int32_t readPayload(const ByteBuffer& key, sbffReader& reader, cpplib::FileStream& output)
{
    if (const int32_t rc = openPayloadGroup(reader))
        return rc;
    // zlib reads the allocator fields in inflateInit; zeroed, they select its default allocator.
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK)
        return kInflateFailed;
    // All errors of the block loop come back through this one call, so inflateEnd always frees the
    // state. Bytes written before an error remain in the output.
    const int32_t rc = readBlocks(key, reader, output, zs);
    inflateEnd(&zs);
    return rc;
}

// The blocks stay under their old key, so the header written with them must keep the matching
// salt, iteration count and verifier.
int32_t copyPayload(sbffReader& reader, sbffWriter& writer)
{
    if (const int32_t rc = openPayloadGroup(reader))
        return rc;
    if (const int32_t rc = writer.beginGroup(kPayloadTag))
        return rc;
    SbffTag tag;
    uint32_t type = 0, size = 0;
    if (const int32_t rc = reader.readHeader(tag, type, size))
        return rc;
    while (tag == kPayloadBlockTag) {
        ByteBuffer block(size);
        if (size > 0 && block.empty())
            return -ENOMEM;
        if (const int32_t rc = reader.readBytes(block.data(), size))
            return rc;
        if (const int32_t rc = writer.putBytes(kPayloadBlockTag, block.data(), size))
            return rc;
        if (const int32_t rc = reader.readHeader(tag, type, size))
            return rc;
    }
    if (type != kSbffGroupEnd || tag != kPayloadTag)
        return kUnexpectedSection;
    if (const int32_t rc = reader.skip())
        return rc;
    return writer.endGroup(kPayloadTag);
}

} // namespace Sync
