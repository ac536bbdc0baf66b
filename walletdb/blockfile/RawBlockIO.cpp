#include "walletdb/blockfile/RawBlockIO.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

using BlockFileLayout::BLOCK_SIZE;

uint32_t readRawBlock(cpplib::FileStream& stream, uint32_t number, uint8_t* buffer)
{
    return readRawBlocks(stream, number, 1, buffer);
}

uint32_t readRawBlocks(cpplib::FileStream& stream, uint32_t number, uint32_t count, uint8_t* buffer)
{
    const int64_t offset = int64_t(number) * BLOCK_SIZE;
    if (stream.seek(offset) != offset)
        return DBA_FILE_SEEK;
    const size_t length = size_t(count) * BLOCK_SIZE;
    size_t total = 0;
    while (total < length) {
        size_t done = 0;
        if (!stream.read(buffer + total, length - total, done) || done == 0)
            return DBA_FILE_READ;
        total += done;
    }
    return RESULT_OK;
}

uint32_t writeRawBlock(cpplib::FileStream& stream, uint32_t number, const uint8_t* buffer)
{
    const int64_t offset = int64_t(number) * BLOCK_SIZE;
    if (stream.seek(offset) != offset)
        return DBA_FILE_SEEK;
    size_t total = 0;
    while (total < BLOCK_SIZE) {
        size_t done = 0;
        if (!stream.write(buffer + total, BLOCK_SIZE - total, done) || done == 0)
            return DBA_FILE_WRITE;
        total += done;
    }
    return RESULT_OK;
}

} // namespace DBWallet
