#include "walletdb/blockfile/RawBlockIO.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/ResultCodes.h"

namespace DBWallet {

using BlockFileLayout::BLOCK_SIZE;

namespace {

// Moves `count` blocks from `number` on through `step(offset, at, length, done)`, where `at` is
// the byte of the run to go on from. A short transfer goes on from where it stopped; one that
// moves nothing is the end of the file or a full disk.
template <class Step>
bool transferBlocks(uint32_t number, uint32_t count, Step step)
{
    const int64_t offset = int64_t(number) * BLOCK_SIZE;
    const size_t length = size_t(count) * BLOCK_SIZE;
    for (size_t total = 0; total < length;) {
        size_t done = 0;
        if (!step(offset + int64_t(total), total, length - total, done) || done == 0)
            return false;
        total += done;
    }
    return true;
}

} // namespace

uint32_t readRawBlock(cpplib::FileStream& stream, uint32_t number, uint8_t* buffer)
{
    return readRawBlocks(stream, number, 1, buffer);
}

uint32_t readRawBlocks(cpplib::FileStream& stream, uint32_t number, uint32_t count, uint8_t* buffer)
{
    const bool read = transferBlocks(number, count, [&](int64_t offset, size_t at, size_t length, size_t& done) {
        return stream.readAt(offset, buffer + at, length, done);
    });
    return read ? RESULT_OK : DBA_FILE_READ;
}

uint32_t writeRawBlock(cpplib::FileStream& stream, uint32_t number, const uint8_t* buffer)
{
    return writeRawBlocks(stream, number, 1, buffer);
}

uint32_t writeRawBlocks(cpplib::FileStream& stream, uint32_t number, uint32_t count, const uint8_t* buffer)
{
    const bool written = transferBlocks(number, count, [&](int64_t offset, size_t at, size_t length, size_t& done) {
        return stream.writeAt(offset, buffer + at, length, done);
    });
    return written ? RESULT_OK : DBA_FILE_WRITE;
}

} // namespace DBWallet
