/*
 * Turns a bitmap without a file header into a BMP file by putting 14 bytes in front of it. The
 * only derived field is the pixel offset, for which the helpers read the header and work out the
 * palette's size.
 */
#include "walletdb/blockfile/PackedBitmap.h"

#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>
#include <utility>

namespace DBWallet {

namespace {

constexpr uint32_t kFileHeaderSize = 14;
// The header of the oldest bitmaps: a smaller layout with three-byte palette entries.
constexpr uint32_t kCoreHeaderSize = 12;

uint32_t readLE(const ByteBuffer& bytes, uint32_t offset, uint32_t width)
{
    uint32_t value = 0;
    for (uint32_t i = 0; i < width; ++i)
        if (offset + i < bytes.size())
            value |= uint32_t(bytes.data()[offset + i]) << (8 * i);
    return value;
}

uint32_t coloursOfBitCount(uint32_t bitCount)
{
    switch (bitCount) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// A colour count of 0 means the full palette of the bit count. With a 40-byte header, 8 bits and
// count 0 it is 256 x 4 = 1024 bytes, so the pixels start at 14 + 40 + 1024 = 1078.
uint32_t paletteSize(const ByteBuffer& bitmap, uint32_t headerSize)
{
    if (headerSize == kCoreHeaderSize)
        return coloursOfBitCount(readLE(bitmap, 10, 2)) * 3;
    uint32_t colours = readLE(bitmap, 32, 4);
    if (colours == 0)
        colours = coloursOfBitCount(readLE(bitmap, 14, 2));
    return colours * 4;
}

} // namespace

bool isPackedBitmap(const ByteBuffer& picture) { return !picture.empty() && picture.data()[0] != 0xFF; }

uint32_t bmpFromPackedBitmap(const ByteBuffer& bitmap, ByteBuffer& bmp)
{
    const uint32_t n = bitmap.size();
    ByteBuffer file(n + kFileHeaderSize);
    if (file.empty())
        return DBA_NOT_ENOUGH_MEMORY;
    const uint32_t headerSize = readLE(bitmap, 0, 4);
    uint8_t* p = file.data();
    p[0] = 'B';
    p[1] = 'M';
    putLE32(p + 2, n + kFileHeaderSize);
    putLE32(p + 6, 0);
    putLE32(p + 10, kFileHeaderSize + headerSize + paletteSize(bitmap, headerSize));
    if (n)
        std::memcpy(p + kFileHeaderSize, bitmap.data(), n);
    // Moved in last, so a failed allocation leaves the caller's buffer as it was.
    bmp = std::move(file);
    return RESULT_OK;
}

} // namespace DBWallet
