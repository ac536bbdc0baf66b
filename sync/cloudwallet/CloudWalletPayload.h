#pragma once
#include "base/ByteBuffer.h"
#include "base/FileSystem.h"
#include "sync/cloudwallet/SbffTag.h"

#include <cstdint>

namespace Sync {

class sbffReader;
class sbffWriter;

// The "WDAT" group of a cloud wallet file: the wallet file as one zlib stream, cut into pieces of
// at most 1024 bytes, each a "WBLK" block encrypted under the 32-byte container key with 16
// fresh random bytes in front. Neither the wallet nor the compressed stream is ever held whole.

constexpr SbffTag kPayloadBlockTag = sbffTag("WBLK");
constexpr uint32_t kPayloadPiece = 1024;
constexpr uint32_t kBlockRandomBytes = 16;
// The longest block: a full piece, its random bytes and a padding block.
constexpr uint32_t kMaxBlockSize = kPayloadPiece + 2 * kBlockRandomBytes;

// In place under the key: 8003 without a key, 8007 when encryption fails, 8004 when decryption
// fails.
int32_t encryptBlock(const ByteBuffer& key, uint8_t* buffer, uint32_t length, uint32_t capacity, uint32_t& outLength);
int32_t decryptBlock(const ByteBuffer& key, uint8_t* buffer, uint32_t length, uint32_t& outLength);

// The whole group from a readable stream over the wallet file.
int32_t writePayload(const ByteBuffer& key, cpplib::FileStream& input, sbffWriter& writer);
// From a reader at the group's begin section, the wallet's bytes into the output stream.
int32_t readPayload(const ByteBuffer& key, sbffReader& reader, cpplib::FileStream& output);
// The group block by block, without a key.
int32_t copyPayload(sbffReader& reader, sbffWriter& writer);

} // namespace Sync
