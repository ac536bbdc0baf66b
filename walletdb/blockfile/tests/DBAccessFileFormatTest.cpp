/*
 * Compares wallet files with images built field by field, for access formats 2 and 3, and checks
 * which code open returns for damaged, cut, missing or busy files. The format tests go both ways:
 * a file made by DBAccess must equal the golden image, and a hand-built image must read back and
 * take writes through DBAccess. Most tests of the open codes start from that same golden image and
 * alter one thing, resealing the header where something other than the checksum is to be judged.
 */
#include "walletdb/blockfile/tests/BlockFileTestSupport.h"

using namespace DBWallet;
using namespace blockfiletest;

namespace {

// newFlag is the top bit of a block pointer: 0x8000 for the 16-bit pointers of format 2,
// 0x80000000 for the 32-bit ones of format 3. A pointer to block 1 with the flag is therefore
// 0x8001 in format 2.
struct FormatCase {
    int format;
    uint32_t newFlag;
};

class FileFormat : public BlockFileTest, public ::testing::WithParamInterface<FormatCase> {};

// A fresh file: the header, the directory's first block and bitmap page 0, as the format
// tables give them after the creating commit.
BlockFileImage freshImage(const FormatCase& c)
{
    BlockFileImage image(c.format, 3);
    // Root block 1, block count 3 and commit counter 1, since creating the file is itself a
    // commit.
    image.writeHeader(1, 3, 1);
    // Entry 0 describes the directory itself, so its slot names the same block as the root in the
    // header.
    image.setEntry(1, 0, {.blockCount = 1, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {1 | c.newFlag}});
    // Writing the first bitmap page changed section 1 in the creating transaction.
    image.setEntry(1, 1, {.blockCount = 1, .type = 1, .changeCounter = 0x8001, .slots = {2 | c.newFlag}});
    // The bitmap page is block 2 and marks the header, the directory and itself.
    image.markUsed(2, {0, 1, 2});
    return image;
}

TEST_P(FileFormat, CreatingWritesTheGoldenImage)
{
    auto db = make(uint32_t(GetParam().format));
    bool created = false;
    ASSERT_EQ(db->open(kWalletPath, created, 0, 0), RESULT_OK);
    EXPECT_TRUE(created);
    EXPECT_EQ(fileBytes(), freshImage(GetParam()).bytes);

    // Reopening validates the header and finds the root and block count there.
    db.reset();
    // Format 2 is requested in both cases; for a file of format 3 the file's own format must win.
    auto again = make(2);
    ASSERT_EQ(again->open(kWalletPath, created, 0, 0), RESULT_OK);
    EXPECT_FALSE(created);
    EXPECT_EQ(again->getAccessFormat(), uint32_t(GetParam().format));
    uint32_t section = 0;
    ASSERT_EQ(again->beginTransaction(true), RESULT_OK);
    EXPECT_EQ(again->createSection(section, 7, 0), RESULT_OK);
    // Numbers 0 and 1 belong to the directory and the bitmap, so 2 is the first free one.
    EXPECT_EQ(section, 2u);
    EXPECT_EQ(writeData(*again, section, 0, BlockFileImage::dataPattern(1)), RESULT_OK);
    EXPECT_EQ(again->endTransaction(RESULT_OK), RESULT_OK);
    const ImageState state = readImage(fileBytes());
    ASSERT_EQ(state.error, "");
    EXPECT_EQ(state.commitCounter, 2u);
    EXPECT_EQ(state.sections.at(2).content, BlockFileImage::dataPattern(1));
}

TEST_P(FileFormat, ReadsAHandBuiltFile)
{
    const FormatCase c = GetParam();
    const bool wide = c.format == 3;
    // Section 2: depth 0, three data blocks. Section 3: a deeper tree (depth 1 in format 2,
    // depth 2 in format 3) whose data block 130 exists, and block 131 is not present.
    BlockFileImage image(c.format, 16);
    image.writeHeader(1, 16, 9);
    image.setEntry(1, 0, {.blockCount = 1, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {1}});
    image.setEntry(1, 1, {.blockCount = 1, .type = 1, .slots = {2}});
    // Committed files carry stale new-block flags; readers ignore them.
    image.setEntry(
        1, 2,
        {.blockCount = 3, .type = 9, .flags = 5, .info = 33, .info2 = 44, .slots = {3 | c.newFlag, 4, 5 | c.newFlag}});
    // Blocks 3, 4 and 5 get patterns 203, 204 and 205, so the data read back tells which block a
    // slot led to.
    for (uint32_t b = 3; b <= 5; ++b)
        image.fillData(b, 200 + b);
    // A format 3 index block holds 512 / 4 = 128 pointers, so data block 130 is found through
    // entry 130 / 128 = 1 of block 6 and then entry 130 - 128 = 2 of block 8. Format 2 fits 256
    // pointers, and a single index block reaches entry 130 directly.
    if (wide) {
        image.setEntry(1, 3, {.blockCount = 132, .depth = 2, .type = 9, .slots = {6}});
        image.setIndexPointer(6, 0, 7);             // data 0-127
        image.setIndexPointer(6, 1, 8 | c.newFlag); // data 128-255
        image.setIndexPointer(7, 0, 9);
        image.setIndexPointer(8, 2, 10 | c.newFlag); // data 130
    } else {
        image.setEntry(1, 3, {.blockCount = 132, .depth = 1, .type = 9, .slots = {6}});
        image.setIndexPointer(6, 0, 9);
        image.setIndexPointer(6, 130, 10 | c.newFlag);
    }
    image.fillData(9, 300);
    image.fillData(10, 301);
    image.markUsedRange(2, 0, 11);
    files().setContent(kWalletPath, image.bytes);

    // The requested format is the opposite of the file's, which must make no difference to
    // reading.
    auto db = make(wide ? 2 : 3);
    bool created = true;
    ASSERT_EQ(db->open(kWalletPath, created, DBAccess::MODE_READ_ONLY, 0), RESULT_OK);
    EXPECT_FALSE(created);
    EXPECT_EQ(db->getAccessFormat(), uint32_t(c.format));
    EXPECT_EQ(readData(*db, 2, 0), BlockFileImage::dataPattern(203));
    EXPECT_EQ(readData(*db, 2, 2), BlockFileImage::dataPattern(205));
    EXPECT_EQ(readData(*db, 2, 3), std::vector<uint8_t>(512, 0)); // beyond the block count
    EXPECT_EQ(readData(*db, 3, 0), BlockFileImage::dataPattern(300));
    EXPECT_EQ(readData(*db, 3, 130), BlockFileImage::dataPattern(301));
    EXPECT_EQ(readData(*db, 3, 131), std::vector<uint8_t>(512, 0)); // not present
    // Index 5 lies inside the block count, but its pointer was never set; such a hole reads as
    // zeros and is no error.
    EXPECT_EQ(readData(*db, 3, 5), std::vector<uint8_t>(512, 0));
    EXPECT_EQ(entryByte(*db, 2, 4), 9);
    EXPECT_EQ(entryByte(*db, 2, 5), 5);
    EXPECT_EQ(entryWord(*db, 2, 6), 33);
    EXPECT_EQ(entryWord(*db, 2, 8), 44);
    EXPECT_EQ(entryWord(*db, 3, 0), 132);
    BlockNode* node = nullptr;
    // In format 2 the 24 slots of an entry, each leading to 256 pointers, give 24 * 256 = 6144
    // blocks, so 6143 is the last valid index. For format 3 the first refused index is 32768.
    EXPECT_EQ(db->getBlock(3, wide ? 32768 : 6144, node), DBA_NO_MORE_SPACE) << "past the most a section holds";
    // A directory block holds 512 / 64 = 8 entries. With 24 slots format 2 ends at 24 * 8 = 192
    // sections, so 192 is the first number refused.
    EXPECT_EQ(db->getBlock(wide ? 12288 : 192, 0, node), DBA_SECTION_NUMBER);
}

TEST_P(FileFormat, WritesIntoTheTreesOfAHandBuiltFile)
{
    const FormatCase c = GetParam();
    BlockFileImage image(c.format, 11);
    image.writeHeader(1, 11, 4);
    image.setEntry(1, 0, {.blockCount = 1, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {1}});
    image.setEntry(1, 1, {.blockCount = 1, .type = 1, .slots = {2}});
    if (c.format == 3) {
        image.setEntry(1, 3, {.blockCount = 131, .depth = 2, .type = 9, .slots = {6}});
        image.setIndexPointer(6, 1, 8);
        image.setIndexPointer(8, 2, 10);
    } else {
        image.setEntry(1, 3, {.blockCount = 131, .depth = 1, .type = 9, .slots = {6}});
        image.setIndexPointer(6, 130, 10);
    }
    image.fillData(10, 301);
    image.markUsed(2, {0, 1, 2, 6, 8, 10});
    files().setContent(kWalletPath, image.bytes);

    // Subtracting from 5 turns 2 into 3 and 3 into 2, so the wallet is again opened with the
    // format the file does not have.
    auto db = openWallet(5 - uint32_t(c.format));
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // Index 130 exists and is replaced, while index 1 fills a hole. In format 3 entry 0 of block 6
    // is empty, so index 1 needs a new lower index block as well.
    ASSERT_EQ(writeData(*db, 3, 130, BlockFileImage::dataPattern(77)), RESULT_OK);
    ASSERT_EQ(writeData(*db, 3, 1, BlockFileImage::dataPattern(78)), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    db.reset();

    const std::vector<uint8_t> bytes = fileBytes();
    const ImageState state = readImage(bytes);
    ASSERT_EQ(state.error, "");
    const ImageSection& section = state.sections.at(3);
    EXPECT_EQ(section.depth, c.format == 3 ? 2 : 1);
    // Both writes stay below the old end, so the count remains 131.
    ASSERT_EQ(section.dataBlocks.size(), 131u);
    // content keeps a data block at its index * 512, holes included, so block 130 starts at byte
    // 66560 and is the last one.
    EXPECT_EQ(std::vector<uint8_t>(section.content.begin() + 130 * 512, section.content.end()),
              BlockFileImage::dataPattern(77));
    EXPECT_EQ(std::vector<uint8_t>(section.content.begin() + 512, section.content.begin() + 1024),
              BlockFileImage::dataPattern(78));
    // Copy on write: the committed block 10 was left as it was.
    EXPECT_NE(section.dataBlocks[130], 10u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 10 * 512, bytes.begin() + 11 * 512),
              BlockFileImage::dataPattern(301));
}

INSTANTIATE_TEST_SUITE_P(AccessFormats, FileFormat, ::testing::Values(FormatCase{2, 0x8000}, FormatCase{3, 0x80000000}),
                         [](const auto& info) { return "Format" + std::to_string(info.param.format); });

class OpenCodes : public BlockFileTest {
protected:
    // The object is gone when the code is returned, so no handle still holds the file when the
    // next image is put in place.
    uint32_t openImage(const std::vector<uint8_t>& bytes, uint32_t mode = 0)
    {
        files().setContent(kWalletPath, bytes);
        auto db = make();
        bool created = false;
        return db->open(kWalletPath, created, mode, 0);
    }

    BlockFileImage valid() { return freshImage({2, 0x8000}); }
};

TEST_F(OpenCodes, AnyChangedHeaderByteFailsTheChecksum)
{
    // Bytes 135 and 137 belong to the block size and the access format, which have codes of their
    // own; the checksum must be judged before them.
    for (size_t offset : {0, 15, 16, 127, 132, 133, 135, 137, 140, 156, 158, 160, 164, 200, 256, 511}) {
        BlockFileImage image = valid();
        image.bytes[offset] ^= 0x01;
        EXPECT_EQ(openImage(image.bytes), DBA_CHECKSUM) << "offset " << offset;
    }
}

TEST_F(OpenCodes, EachHeaderFieldHasItsCode)
{
    struct Case {
        const char* what;
        size_t offset;
        uint16_t value;
        uint32_t code;
    };
    for (const Case& c : {Case{"marker", 128, 0xFFFE, DBA_SIGNATURE}, Case{"second marker", 130, 0xDAED, DBA_SIGNATURE},
                          Case{"block size", 134, 1024, DBA_BLKSIZE}, Case{"access format", 136, 4, DBA_VERSION}}) {
        BlockFileImage image = valid();
        image.put16(c.offset, c.value);
        // Makes the checksum right again; otherwise the open would stop at DBA_CHECKSUM before it
        // looked at the field.
        image.seal();
        EXPECT_EQ(openImage(image.bytes), c.code) << c.what;
    }
}

TEST_F(OpenCodes, EmptyFileAndMissingReadOnlyFile)
{
    // A file that exists with no bytes is refused and not treated as a new one.
    EXPECT_EQ(openImage({}), DBA_ERR_SIZE_ZERO_FILE);

    auto db = make();
    bool created = false;
    EXPECT_EQ(db->open(L"/wallets/missing.wlt", created, DBAccess::MODE_READ_ONLY, 0), DBA_ERR_FILE_DOES_NOT_EXIST);
    EXPECT_FALSE(files().fileExists(L"/wallets/missing.wlt"));
    EXPECT_FALSE(db->isOpen());
}

TEST_F(OpenCodes, ACutFileFailsToReadItsRoot)
{
    BlockFileImage image = valid();
    // These 612 bytes hold the whole header but only 100 bytes of block 1, the root. The 300 bytes
    // tried next do not even fill the header, and both cases must end in the read error.
    image.bytes.resize(512 + 100);
    EXPECT_EQ(openImage(image.bytes), DBA_FILE_READ);
    EXPECT_EQ(openImage(std::vector<uint8_t>(image.bytes.begin(), image.bytes.begin() + 300)), DBA_FILE_READ);
}

TEST_F(OpenCodes, AHeaderWithoutSignatureIsJudgedByItsMarkers)
{
    BlockFileImage image = valid();
    std::memcpy(image.bytes.data(), "Something else..", 16);
    // With the checksum right and the markers in place, only the signature text differs, and the
    // file still opens. The commit below must keep that text and not put its own there.
    image.seal();
    files().setContent(kWalletPath, image.bytes);
    auto db = openWallet();
    uint32_t section = 0;
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(db->createSection(section, 3, 0), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(fileBytes().data()), 16), "Something else..");
}

TEST_F(OpenCodes, AnOlderHeaderLayoutIsMovedIntoPlace)
{
    // The older layout: the halves of the first 256 bytes swapped, markers first.
    BlockFileImage image = valid();
    // The image is not resealed, so the open has to accept the moved halves with the checksum
    // computed before the swap.
    std::swap_ranges(image.bytes.begin(), image.bytes.begin() + 128, image.bytes.begin() + 128);
    ASSERT_EQ(image.bytes[0], 0xFF);
    files().setContent(kWalletPath, image.bytes);
    auto db = openWallet();
    // The header is put in order in memory only; the object counts as changed until the commit
    // writes it out.
    EXPECT_TRUE(db->isDirty());
    ASSERT_EQ(db->commit(), RESULT_OK);
    const std::vector<uint8_t> bytes = fileBytes();
    const std::vector<uint8_t> header(bytes.begin(), bytes.begin() + 512);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(header.data()), 16), "*Velmo Software*");
    EXPECT_EQ(header[127], 0);
    const ImageState state = readImage(bytes);
    EXPECT_EQ(state.error, "");
    EXPECT_EQ(state.root, 1u);
}

TEST_F(OpenCodes, OpeningAgainWhileOpenForWritingIsRefused)
{
    auto writer = openWallet();
    // The refused opens must leave this object usable, since it opens the file as a second reader
    // further down.
    auto other = make();
    bool created = false;
    EXPECT_EQ(other->open(kWalletPath, created, 0, 0), DBA_FILE_INUSE);
    EXPECT_EQ(other->open(kWalletPath, created, DBAccess::MODE_READ_ONLY, 0), DBA_FILE_INUSE);
    writer.reset();

    // Readers share the file; a writer is refused while one reads.
    auto reader = make();
    ASSERT_EQ(reader->open(kWalletPath, created, DBAccess::MODE_READ_ONLY, 0), RESULT_OK);
    EXPECT_EQ(other->open(kWalletPath, created, DBAccess::MODE_READ_ONLY, 0), RESULT_OK);
    auto late = make();
    EXPECT_EQ(late->open(kWalletPath, created, 0, 0), DBA_FILE_INUSE);
    // Falling back to reading is allowed only where reading is.
    EXPECT_EQ(late->open(kWalletPath, created, DBAccess::MODE_FALLBACK_READ_ONLY, 0), DBA_FILE_INUSE);
}

TEST_F(OpenCodes, ReadOnlyFilesRefuseWriting)
{
    // Creates the wallet and closes it at once, which frees the file for the read-only open.
    openWallet().reset();
    auto db = make();
    bool created = false;
    ASSERT_EQ(db->open(kWalletPath, created, DBAccess::MODE_READ_ONLY, 0), RESULT_OK);
    EXPECT_EQ(db->beginTransaction(true), DBA_ERR_READ_ONLY);
    // A reading transaction is allowed, and attempts to change something inside it fail with a
    // code different from the one for asking to write at the start.
    ASSERT_EQ(db->beginTransaction(false), RESULT_OK);
    uint32_t section = 0;
    EXPECT_EQ(db->createSection(section, 3, 0), DBA_ERR_NOT_WRITE_ENABLED);
    BlockNode* node = nullptr;
    ASSERT_EQ(db->getBlock(0, 0, node), RESULT_OK);
    EXPECT_EQ(db->writeBlock(node, true), DBA_ERR_NOT_WRITE_ENABLED);
    // The refused calls do not spoil the transaction, which still ends without an error.
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    EXPECT_EQ(db->setAppData("x", 1), DBA_ERR_NOT_WRITE_ENABLED);
}

} // namespace
