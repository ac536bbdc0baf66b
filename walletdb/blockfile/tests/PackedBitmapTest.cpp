// BMP files made from the packed bitmaps of the oldest wallets: the file header's bytes as the
// BMP layout has them, the pixel offset past the bitmap header and its palette.
#include "walletdb/blockfile/PackedBitmap.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DBWallet;

namespace {

void put(std::vector<uint8_t>& bytes, size_t offset, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[offset + i] = uint8_t(value >> (8 * i));
}

// A bitmap header of the size with the bit count (and colour count) where that layout keeps
// them, followed by a few pixel bytes.
std::vector<uint8_t> bitmap(uint32_t headerSize, uint16_t bitCount, uint32_t colours = 0)
{
    std::vector<uint8_t> bytes(headerSize + 8, 0x5A);
    put(bytes, 0, headerSize, 4);
    if (headerSize == 12) {
        put(bytes, 10, bitCount, 2);
    } else {
        put(bytes, 14, bitCount, 2);
        put(bytes, 32, colours, 4);
    }
    return bytes;
}

} // namespace

TEST(PackedBitmap, TheFileHeaderPointsPastHeaderAndPalette)
{
    const struct {
        const char* what;
        std::vector<uint8_t> bitmap;
        uint32_t pixelOffset;
    } cases[] = {
        {"8 bits, 40-byte header", bitmap(40, 8), 14 + 40 + 256 * 4},
        {"24 bits, no palette", bitmap(40, 24), 14 + 40},
        {"4 bits with 5 colours used", bitmap(40, 4, 5), 14 + 40 + 5 * 4},
        {"1 bit, 108-byte header", bitmap(108, 1), 14 + 108 + 2 * 4},
        {"8 bits, 12-byte header: three-byte entries", bitmap(12, 8), 14 + 12 + 256 * 3},
        {"4 bits, 12-byte header", bitmap(12, 4), 14 + 12 + 16 * 3},
        {"too short to hold its header", {40, 0, 0}, 14 + 40},
    };
    for (const auto& c : cases) {
        const ByteBuffer in(c.bitmap.data(), uint32_t(c.bitmap.size()));
        ByteBuffer bmp;
        ASSERT_EQ(bmpFromPackedBitmap(in, bmp), RESULT_OK) << c.what;
        const uint32_t n = uint32_t(c.bitmap.size());
        ASSERT_EQ(bmp.size(), n + 14) << c.what;
        std::vector<uint8_t> header(14);
        header[0] = 'B';
        header[1] = 'M';
        put(header, 2, n + 14, 4);
        put(header, 10, c.pixelOffset, 4);
        EXPECT_EQ(std::vector<uint8_t>(bmp.data(), bmp.data() + 14), header) << c.what;
        EXPECT_EQ(std::vector<uint8_t>(bmp.data() + 14, bmp.data() + bmp.size()), c.bitmap) << c.what;
    }
}

TEST(PackedBitmap, OnlyDataThatDoesNotBeginWith0xFFIsABitmap)
{
    const uint8_t jpeg[] = {0xFF, 0xD8, 0xFF, 0xE0};
    const uint8_t dib[] = {40, 0, 0, 0};
    EXPECT_FALSE(isPackedBitmap(ByteBuffer(jpeg, sizeof jpeg)));
    EXPECT_TRUE(isPackedBitmap(ByteBuffer(dib, sizeof dib)));
    EXPECT_FALSE(isPackedBitmap(ByteBuffer()));
}
