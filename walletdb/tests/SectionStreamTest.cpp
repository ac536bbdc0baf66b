/*
 * Checks reading and writing a section as one run of bytes through SectionStream, and as
 * fixed-size records through RecordArrayReader. The reading tests lay out the blocks by hand in a
 * WalletImage; the writing test starts from a new file, changes it inside commit, and compares
 * both the section entry and the bytes read back after a reopen. Blocks are 512 bytes, so sizes
 * are chosen to end inside a block or to cross into the next one.
 */
#include "walletdb/blockfile/SectionStream.h"
#include "StorageFixture.h"
#include "walletdb/RecordArrayReader.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

using namespace DBWallet;

namespace {

// Each byte is the seed plus its index, modulo 256, so a byte read from the wrong block or offset
// shows up.
WalletImage::Block patternBlock(uint8_t seed)
{
    WalletImage::Block block;
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(seed + i);
    return block;
}

} // namespace

TEST(SectionStream, LengthComesFromTheUnitsOfTheLastBlock)
{
    // Unit size 2 bytes, 10 units used in the second block: 532 bytes.
    WalletImage image;
    image.addSection(3, 3, 2, 10, {patternBlock(0), patternBlock(100)});
    StorageFixture storage("stream-fixture");
    ASSERT_EQ(storage.openImage(image), 0u);

    SectionStream stream(storage.file);
    ASSERT_EQ(stream.open(3), 0u);
    EXPECT_EQ(stream.length(), 532);
    std::vector<uint8_t> bytes(600, 0xAA);
    uint32_t done = 0;
    ASSERT_EQ(stream.read(bytes.data(), 600, done), 0u);
    ASSERT_EQ(done, 532u);
    // The second block was seeded with 100, so byte 512 is 100 and byte 531 is 119.
    for (uint32_t i = 0; i < 532; ++i)
        ASSERT_EQ(bytes[i], uint8_t(i < 512 ? i : 100 + i - 512)) << i;
    // The read asked for 600 bytes; what lies past the end of the section stays untouched.
    EXPECT_EQ(bytes[532], 0xAA);
    // At the end a read succeeds with zero bytes; it is not an error.
    ASSERT_EQ(stream.read(bytes.data(), 10, done), 0u);
    EXPECT_EQ(done, 0u);

    // A failed open also drops the section bound before, so the stream cannot go on reading
    // section 3.
    EXPECT_EQ(stream.open(4), DBS_TABLE_DOES_NOT_EXIST);
    EXPECT_FALSE(stream.isBound());
    EXPECT_EQ(stream.read(bytes.data(), 1, done), DBS_TABLE_NOT_OPEN);
    EXPECT_EQ(stream.write(bytes.data(), 1), DBS_TABLE_NOT_OPEN);
}

TEST(SectionStream, WritesGrowTheLengthAndRecordTheLastBlockInTheEntry)
{
    StorageFixture storage("stream-write");
    ASSERT_EQ(storage.create(), 0u);

    std::vector<uint8_t> data(1300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 13);
    uint32_t section = 0;
    ASSERT_EQ(storage.commit([&] {
        SectionStream stream(storage.file);
        if (uint32_t r = stream.create(section))
            return r;
        // In uneven pieces across the block boundaries.
        for (uint32_t at = 0; at < 1300; at += 333)
            if (uint32_t r = stream.write(data.data() + at, std::min<uint32_t>(333, 1300 - at)))
                return r;
        // The lambda returns a value, so ASSERT macros cannot be used in it; a wrong length
        // becomes the nonzero result 1.
        return stream.length() == 1300 ? 0u : 1u;
    }),
              0u);
    ASSERT_GE(section, 2u);
    std::vector<uint8_t> entry = storage.entry(section);
    EXPECT_EQ(entry[4], SectionStream::SECTION_TYPE);
    EXPECT_EQ(le16(entry, 0), 3);   // blocks
    EXPECT_EQ(le16(entry, 6), 1);   // unit: one byte
    // 1300 = 2 * 512 + 276, hence three blocks with 276 units in the last.
    EXPECT_EQ(le16(entry, 8), 276); // bytes in the last block

    ASSERT_EQ(storage.reopen(), 0u);
    SectionStream stream(storage.file);
    ASSERT_EQ(stream.open(section), 0u);
    EXPECT_EQ(stream.length(), 1300);
    std::vector<uint8_t> back(1300);
    uint32_t done = 0;
    ASSERT_EQ(stream.read(back.data(), 1300, done), 0u);
    EXPECT_EQ(back, data);

    // Overwriting inside leaves the length; writing past the end grows it.
    ASSERT_EQ(storage.commit([&] {
        stream.setPosition(10);
        if (uint32_t r = stream.write("xy", 2))
            return r;
        // 1536 is 3 * 512, the start of a fourth block and beyond the old end at 1300. Three bytes
        // there give 4 blocks, 3 units in the last and a length of 1539.
        stream.setPosition(1536);
        return stream.write("end", 3);
    }),
              0u);
    EXPECT_EQ(stream.length(), 1539);
    EXPECT_EQ(le16(storage.entry(section), 0), 4);
    EXPECT_EQ(le16(storage.entry(section), 8), 3);
    stream.setPosition(9);
    char some[4] = {};
    ASSERT_EQ(stream.read(some, 4, done), 0u);
    EXPECT_EQ(std::string(some, 4), (std::string{char(data[9]), 'x', 'y', char(data[12])}));
}

TEST(RecordArrayReader, CountsAndReadsFixedRecordsAcrossBlocks)
{
    // 24-byte records: 21 to a block, 5 used in the second block.
    WalletImage::Block first{}, second{};
    // 21 records take 504 bytes; the last 8 bytes of the block belong to no record.
    for (uint32_t r = 0; r < 21; ++r)
        std::fill_n(first.begin() + r * 24, 24, uint8_t(r));
    for (uint32_t r = 0; r < 5; ++r)
        std::fill_n(second.begin() + r * 24, 24, uint8_t(21 + r));
    WalletImage image;
    image.addSection(2, 2, 24, 5, {first, second});
    image.addSection(3, 3, 24, 5, {first});
    StorageFixture storage("record-array");
    ASSERT_EQ(storage.openImage(image), 0u);

    RecordArrayReader reader(storage.file);
    uint32_t records = 0;
    EXPECT_EQ(reader.count(records), RAR_NOT_BOUND);
    std::vector<uint8_t> out(4 * 24);
    EXPECT_EQ(reader.read(0, 1, out.data()), RAR_NOT_BOUND);
    EXPECT_EQ(reader.bind(3), RAR_SECTION_KIND);

    ASSERT_EQ(reader.bind(2), 0u);
    ASSERT_EQ(reader.count(records), 0u);
    EXPECT_EQ(records, 26u);
    // Records 19 and 20 end the first block, 21 and 22 begin the second, so the 8 spare bytes must
    // be skipped.
    ASSERT_EQ(reader.read(19, 4, out.data()), 0u);
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t b = 0; b < 24; ++b)
            ASSERT_EQ(out[r * 24 + b], uint8_t(19 + r)) << r;
    EXPECT_EQ(reader.read(24, 3, out.data()), RAR_RANGE);
    // 4294967295 + 2 wraps to 1 in 32 bits, which a plain sum would take for a valid range.
    EXPECT_EQ(reader.read(uint32_t(-1), 2, out.data()), RAR_RANGE);
    // Reading no records right at the end, index 26 of 26, is allowed.
    EXPECT_EQ(reader.read(26, 0, out.data()), 0u);
}
