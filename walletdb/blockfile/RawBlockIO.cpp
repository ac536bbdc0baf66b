#include "walletdb/blockfile/RawBlockIO.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

using BlockFileLayout::BLOCK_SIZE;

uint32_t readRawBlock(cpplib::FileStream& stream, uint32_t number, uint8_t* buffer)
{
    return readRawBlocks(stream, number, 1, buffer);
}

// A short read or write goes on from where it stopped; one that moves nothing is the end of the
// file or a full disk.
uint32_t readRawBlocks(cpplib::FileStream& stream, uint32_t number, uint32_t count, uint8_t* buffer)
{
    const int64_t offset = int64_t(number) * BLOCK_SIZE;
    const size_t length = size_t(count) * BLOCK_SIZE;
    size_t total = 0;
    while (total < length) {
        size_t done = 0;
        if (!stream.readAt(offset + int64_t(total), buffer + total, length - total, done) || done == 0)
            return DBA_FILE_READ;
        total += done;
    }
    return RESULT_OK;
}

uint32_t writeRawBlock(cpplib::FileStream& stream, uint32_t number, const uint8_t* buffer)
{
    const int64_t offset = int64_t(number) * BLOCK_SIZE;
    size_t total = 0;
    while (total < BLOCK_SIZE) {
        size_t done = 0;
        if (!stream.writeAt(offset + int64_t(total), buffer + total, BLOCK_SIZE - total, done) || done == 0)
            return DBA_FILE_WRITE;
        total += done;
    }
    return RESULT_OK;
}

} // namespace DBWallet
