/*
 * Builds a block file in memory by writing fields at fixed byte offsets, low byte first. The
 * access format chosen at construction sets the pointer width and where the header keeps its root
 * and block count. The writers do not check offsets, so callers must keep block numbers inside the
 * image. Bytes changed in the header by hand need a new call to seal.
 */
#include "base/testing/BlockFileImage.h"

#include <algorithm>
#include <cstring>

namespace blockfiletest {

BlockFileImage::BlockFileImage(int accessFormat, uint32_t blocks) : format(accessFormat), bytes(size_t(blocks) * 512, 0)
{}

void BlockFileImage::put16(size_t offset, uint16_t value)
{
    bytes[offset] = uint8_t(value);
    bytes[offset + 1] = uint8_t(value >> 8);
}

void BlockFileImage::put32(size_t offset, uint32_t value)
{
    put16(offset, uint16_t(value));
    put16(offset + 2, uint16_t(value >> 16));
}

// Format 2 keeps the low 16 bits, so larger values do not fit there.
void BlockFileImage::putPointer(size_t offset, uint32_t value)
{
    if (format == 3)
        put32(offset, value);
    else
        put16(offset, uint16_t(value));
}

void BlockFileImage::writeHeader(uint32_t root, uint32_t blockCount, uint32_t commitCounter, const std::string& banner)
{
    std::memset(bytes.data(), 0, 512);
    std::memcpy(bytes.data(), "*Velmo Software*", 16);
    // Cuts the banner at 112 bytes, so that it ends before the marker at 128.
    std::memcpy(bytes.data() + 16, banner.data(), std::min<size_t>(banner.size(), 112));
    put16(128, 0xFFFF);
    put16(130, 0xDAEC);
    put16(134, 512);
    put16(136, uint16_t(format));
    if (format == 3) {
        put32(172, root);
        put32(176, blockCount);
    } else {
        put16(156, uint16_t(root));
        put16(158, uint16_t(blockCount));
    }
    put32(160, commitCounter);
    put32(164, 1);
    // Comes last because the checksum covers all the fields above.
    seal();
}

void BlockFileImage::seal()
{
    // Clears the old checksum so that it does not count in the sum. If the other words add up to
    // 0x1234, 0xEDCC is stored; a sum of 0 stores 0.
    put16(132, 0);
    uint16_t sum = 0;
    for (size_t i = 0; i < 512; i += 2)
        sum = uint16_t(sum + (bytes[i] | (bytes[i + 1] << 8)));
    put16(132, uint16_t(0x10000 - sum));
}

// Entries are 64 bytes, eight to a block. Slots start at byte 16, leaving room for 12 pointers in
// format 3 or 24 in format 2; more would run into the next entry.
void BlockFileImage::setEntry(uint32_t directoryBlock, uint32_t entry, const Entry& value)
{
    const size_t at = size_t(directoryBlock) * 512 + entry * 64;
    std::memset(bytes.data() + at, 0, 64);
    put16(at, value.blockCount);
    bytes[at + 2] = value.depth;
    bytes[at + 3] = value.grown;
    bytes[at + 4] = value.type;
    bytes[at + 5] = value.flags;
    put16(at + 6, value.info);
    put16(at + 8, value.info2);
    put16(at + 10, value.changeCounter);
    const size_t width = format == 3 ? 4 : 2;
    for (size_t i = 0; i < value.slots.size(); ++i)
        putPointer(at + 16 + width * i, value.slots[i]);
}

void BlockFileImage::setIndexPointer(uint32_t block, uint32_t i, uint32_t value)
{
    putPointer(size_t(block) * 512 + (format == 3 ? 4 : 2) * i, value);
}

// One bitmap block covers 4096 blocks, and the caller picks the right one: block 4097 sets bit 1
// of its byte 0.
void BlockFileImage::markUsed(uint32_t bitmapBlock, std::initializer_list<uint32_t> blocks)
{
    for (uint32_t b : blocks)
        bytes[size_t(bitmapBlock) * 512 + (b % 4096) / 8] |= uint8_t(1 << (b % 8));
}

// The block numbered end is not marked.
void BlockFileImage::markUsedRange(uint32_t bitmapBlock, uint32_t first, uint32_t end)
{
    for (uint32_t b = first; b < end; ++b)
        markUsed(bitmapBlock, {b});
}

std::vector<uint8_t> BlockFileImage::dataPattern(uint32_t tag)
{
    std::vector<uint8_t> data(512);
    // Tag 1 starts 31, 38, 45. The shifted term separates tags 256 apart: 257 starts with 32.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(tag * 31 + i * 7 + (tag >> 8));
    return data;
}

void BlockFileImage::fillData(uint32_t block, uint32_t tag)
{
    const std::vector<uint8_t> data = dataPattern(tag);
    std::memcpy(this->block(block), data.data(), data.size());
}

} // namespace blockfiletest
