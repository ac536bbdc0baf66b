/*
 * Builds and reads key records on top of the typed fields of DDRecord. The Init methods first make
 * the record own its words, then set one field after another and stop at the first error, so a
 * failed call can leave part of the fields written. Byte blocks go through setBytes and getBytes,
 * which pack two bytes into each word, low byte first, and have to stay mirror images.
 */
#include "walletdb/DDKeyRecord.h"

#include "base/SecureWipe.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <vector>

namespace DBWallet {

bool DDKeyRecord::getBytes(uint16_t id, ByteBuffer& bytes) const
{
    // Emptied first, so a missing block does not leave earlier bytes in the holder.
    bytes.clear();
    const uint32_t position = FindField(id);
    if (!position)
        return false;
    const uint16_t* block = GetRecord() + position;
    // GetRecord()[0] is the record's length; the block must lie inside it.
    if (block[0] == 0 || position + block[0] > GetLength())
        return false;
    const uint32_t words = block[0] - 1u;
    ByteBuffer copy(words * 2);
    for (uint32_t i = 0; i < words; ++i) {
        // The words 0x0201 and 0x0403 give the bytes 01 02 03 04.
        copy.data()[2 * i] = uint8_t(block[1 + i]);
        copy.data()[2 * i + 1] = uint8_t(block[1 + i] >> 8);
    }
    bytes = std::move(copy);
    return true;
}

uint32_t DDKeyRecord::setBytes(uint16_t id, const ByteBuffer& bytes)
{
    if (bytes.size() % 2)
        return DDR_INVALID_VALUE;
    const uint32_t words = bytes.size() / 2;
    // Tested before the length is cut to 16 bits; the extra word is the length word.
    if (words + 1 >= MAX_WORDS)
        return DDR_INVALID_FIELD_LENGTH;
    std::vector<uint16_t> block(words + 1);
    block[0] = uint16_t(words + 1);
    for (uint32_t i = 0; i < words; ++i)
        block[1 + i] = uint16_t(bytes.data()[2 * i] | (bytes.data()[2 * i + 1] << 8));
    const uint32_t code = SetBinaryField(id, block.data());
    // The block is another copy of the key bytes, so it is wiped whether or not the field was
    // stored.
    cpplib::secureWipe(block.data(), block.size() * sizeof(uint16_t));
    return code;
}

// Nothing is cleared first: without key2, a KEY_BLOB_2 already in the record stays.
uint32_t DDKeyRecord::InitWrappedKeyRecord(uint64_t id, uint64_t linkId, const ByteBuffer& key, const ByteBuffer* key2)
{
    uint32_t code = MakeDynamic();
    if (!code)
        code = PutShortField(KIND, KIND_WRAPPED_DATA_KEY);
    if (!code)
        code = SetLongLongField(KEY_RECORD_ID, id);
    if (!code)
        code = SetLongLongField(LINK_ID, linkId);
    if (!code)
        code = setBytes(KEY_BLOB, key);
    if (!code && key2 && !key2->empty())
        code = setBytes(KEY_BLOB_2, *key2);
    return code;
}

uint32_t DDKeyRecord::InitPasswordKeyRecord(uint64_t id, uint64_t linkId, const ByteBuffer& salt, uint32_t iterations)
{
    uint32_t code = MakeDynamic();
    if (!code)
        code = SetLongLongField(KEY_RECORD_ID, id);
    if (!code)
        code = PutShortField(KIND, KIND_PASSWORD_KEY);
    if (!code)
        code = SetLongLongField(LINK_ID, linkId);
    if (!code)
        code = setBytes(SALT, salt);
    if (!code)
        code = SetLongField(ITERATIONS, iterations);
    return code;
}

uint32_t DDKeyRecord::InitLinkedKeyRecord(uint64_t id, uint64_t linkId, const ByteBuffer& key)
{
    uint32_t code = MakeDynamic();
    if (!code)
        code = SetLongLongField(KEY_RECORD_ID, id);
    if (!code)
        code = PutShortField(KIND, KIND_LINKED_KEY);
    if (!code)
        code = SetLongLongField(LINK_ID, linkId);
    if (!code)
        code = setBytes(KEY_BLOB, key);
    return code;
}

} // namespace DBWallet
