/*
 * Exercises the sections of a wallet file: how their block trees grow, which numbers they get,
 * when freed blocks may be used again and how changes are counted. A typical test opens a wallet,
 * begins a write transaction, creates sections, fills them with numbered patterns and ends the
 * transaction with RESULT_OK. Results are checked from two sides: through DBAccess, often after
 * closing and reopening so that a fresh object has to find the data, and by parsing the raw file
 * bytes into depths, block lists and block counts.
 */
#include "walletdb/blockfile/tests/BlockFileTestSupport.h"

#include <set>

using namespace DBWallet;
using namespace blockfiletest;

namespace {

class Sections : public BlockFileTest {
protected:
    // Number 0 asks createSection to choose a free number, which comes back in the same variable.
    // EXPECT is used because the ASSERT macros do not compile in a function that returns a value.
    uint32_t newSection(DBAccess& db, uint8_t type = 7)
    {
        uint32_t number = 0;
        EXPECT_EQ(db.createSection(number, type, 0), RESULT_OK);
        return number;
    }

    // Writes blocks from first up to but not including end. Block i gets the pattern for tag + i,
    // so first 25, end 30 and tag 1000 write blocks 25 to 29 with patterns 1025 to 1029. The
    // caller must have begun a write transaction. A failed ASSERT leaves only this function; the
    // calling test runs on.
    void fill(DBAccess& db, uint32_t section, uint32_t first, uint32_t end, uint32_t tag)
    {
        for (uint32_t i = first; i < end; ++i)
            ASSERT_EQ(writeData(db, section, i, BlockFileImage::dataPattern(tag + i)), RESULT_OK) << "block " << i;
    }
};

// With 2 the section entry has 24 slots, enough for blocks 0 to 23 at depth 0. The 25th block adds
// a level, after which a slot leads to 256 pointers, so the section ends at 24 * 256 = 6144
// blocks, numbers 0 to 6143.
TEST_F(Sections, ThirtyBlocksGrowTheTreeAtTheTwentyFifth)
{
    auto db = openWallet(2);
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t section = newSection(*db);
    fill(*db, section, 0, 24, 1000);
    EXPECT_EQ(entryByte(*db, section, 2), 0); // depth
    EXPECT_EQ(entryByte(*db, section, 3), 0); // grown
    fill(*db, section, 24, 25, 1000);
    EXPECT_EQ(entryByte(*db, section, 2), 1);
    EXPECT_EQ(entryByte(*db, section, 3), 1);
    fill(*db, section, 25, 30, 1000);
    // Word 0 is the section's length in blocks, here the highest block written plus one: 29 + 1.
    EXPECT_EQ(entryWord(*db, section, 0), 30);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);

    // Reset comes first because a plain assignment would open the wallet again while the old
    // DBAccess still had it.
    db.reset();
    db = openWallet(2);
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_EQ(readData(*db, section, i), BlockFileImage::dataPattern(1000 + i)) << "block " << i;
    const ImageState state = expectConsistent(fileBytes());
    EXPECT_EQ(state.sections.at(section).depth, 1);
    EXPECT_EQ(state.sections.at(section).dataBlocks.size(), 30u);

    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    EXPECT_EQ(writeData(*db, section, 6143, BlockFileImage::dataPattern(1)), RESULT_OK);
    // A section that cannot grow further is full, not damaged.
    EXPECT_EQ(writeData(*db, section, 6144, BlockFileImage::dataPattern(1)), DBA_NO_MORE_SPACE);
    // Given a failure code, endTransaction hands the same code back instead of RESULT_OK.
    EXPECT_EQ(db->endTransaction(DBA_NO_MORE_SPACE), DBA_NO_MORE_SPACE);
}

// With 3 there are only 12 slots, so block 12 is the first to need depth 1. That depth ends at
// block 12 * 128 - 1 = 1535.
TEST_F(Sections, WideTreesGrowToDepthTwo)
{
    auto db = openWallet(3);
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t section = newSection(*db);
    fill(*db, section, 0, 13, 50);
    EXPECT_EQ(entryByte(*db, section, 2), 1);
    // Block 1536 lies beyond what 12 slots of 128 pointers reach.
    fill(*db, section, 1536, 1537, 50);
    EXPECT_EQ(entryByte(*db, section, 2), 2);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);

    db.reset();
    db = openWallet(3);
    EXPECT_EQ(readData(*db, section, 12), BlockFileImage::dataPattern(62));
    EXPECT_EQ(readData(*db, section, 1536), BlockFileImage::dataPattern(1586));
    // Block 700 was never written; a hole inside a section reads as zeros.
    EXPECT_EQ(readData(*db, section, 700), std::vector<uint8_t>(512, 0));
    const ImageState state = expectConsistent(fileBytes());
    EXPECT_EQ(state.sections.at(section).depth, 2);
    // Holes count as well: 14 blocks were written, but the list covers 0 to 1536.
    EXPECT_EQ(state.sections.at(section).dataBlocks.size(), 1537u);
}

// A nonzero number asks for exactly that section, while 0 takes the lowest free one: 2, then 3,
// and 2 again once it is deleted. Callers can create and delete 2 to 191 only. Refused calls do
// not spoil the transaction, which still commits.
TEST_F(Sections, CreateAndDeleteCodes)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    uint32_t number = 5;
    EXPECT_EQ(db->createSection(number, 7, 3), RESULT_OK);
    EXPECT_EQ(db->createSection(number, 7, 3), DBA_SXN_NUMBER_IN_USE);
    number = 1;
    EXPECT_EQ(db->createSection(number, 7, 3), DBA_SXN_NUMBER_IN_USE);
    number = 192;
    EXPECT_EQ(db->createSection(number, 7, 3), DBA_SECTION_NUMBER);
    EXPECT_EQ(newSection(*db), 2u);
    EXPECT_EQ(newSection(*db), 3u);
    EXPECT_EQ(db->deleteSection(0), DBA_SECTION_NUMBER);
    EXPECT_EQ(db->deleteSection(1), DBA_SECTION_NUMBER);
    EXPECT_EQ(db->deleteSection(192), DBA_SECTION_NUMBER);
    EXPECT_EQ(db->deleteSection(100), RESULT_OK); // free already
    EXPECT_EQ(db->deleteSection(2), RESULT_OK);
    EXPECT_EQ(newSection(*db), 2u);
    // Byte 5 of the entry keeps the last argument given to createSection.
    EXPECT_EQ(entryByte(*db, 5, 5), 3);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
}

// Numbers 0 and 1 are taken from the start, so 190 creations use up all 192. The directory is
// itself section 0: 192 entries in 24 blocks make 8 to a block.
TEST_F(Sections, EveryNumberCanBeUsedThenNoneIsFree)
{
    auto db = openWallet(2);
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    for (uint32_t expected = 2; expected < 192; ++expected)
        ASSERT_EQ(newSection(*db, uint8_t(expected)), expected);
    uint32_t number = 0;
    EXPECT_EQ(db->createSection(number, 7, 0), DBA_NO_SXN_NUMBERS_FREE);
    ASSERT_EQ(writeData(*db, 191, 0, BlockFileImage::dataPattern(191)), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);

    const ImageState state = expectConsistent(fileBytes());
    EXPECT_EQ(state.sections.size(), 192u);
    EXPECT_EQ(state.sections.at(0).dataBlocks.size(), 24u); // the directory filled its 24 slots
    EXPECT_EQ(state.sections.at(191).type, 191);
    EXPECT_EQ(state.sections.at(191).content, BlockFileImage::dataPattern(191));
}

TEST_F(Sections, DeletingAndTruncatingFreeTheirBlocks)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t big = newSection(*db);
    const uint32_t small = newSection(*db);
    fill(*db, big, 0, 40, 0);
    fill(*db, small, 0, 10, 500);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    const uint32_t blocksBefore = expectConsistent(fileBytes()).blockCount;

    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // Keeps blocks 0 to 3 and frees the other six. Block 5 is then past the end and reads as zeros
    // rather than failing.
    ASSERT_EQ(db->truncateSection(small, 4), RESULT_OK);
    EXPECT_EQ(readData(*db, small, 5), std::vector<uint8_t>(512, 0));
    ASSERT_EQ(db->deleteSection(big), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    ImageState state = expectConsistent(fileBytes());
    EXPECT_EQ(state.sections.count(big), 0u);
    EXPECT_EQ(state.sections.at(small).dataBlocks.size(), 4u);

    // The freed blocks are used again: the file does not grow for as much again.
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // This needs a transaction of its own, since blocks freed by a transaction are not handed out
    // again within it.
    const uint32_t again = newSection(*db);
    fill(*db, again, 0, 40, 900);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    state = expectConsistent(fileBytes());
    EXPECT_LE(state.blockCount, blocksBefore + 4);
    EXPECT_EQ(state.sections.at(again).content.size(), 40u * 512);
}

// Until the commit, the committed state in the file still refers to the deleted section's blocks.
// Writing over one of them would ruin that state if the transaction never finished.
TEST_F(Sections, FreedBlocksAreNotHandedOutInTheSameTransaction)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t first = newSection(*db);
    const uint32_t second = newSection(*db);
    fill(*db, first, 0, 30, 0);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    std::set<uint32_t> committed;
    for (const auto& [block, times] : readImage(fileBytes()).references)
        committed.insert(block);

    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(db->deleteSection(first), RESULT_OK);
    // Forty new blocks are more than the 30 data blocks just freed, so early reuse would show.
    for (uint32_t i = 0; i < 40; ++i) {
        BlockHolder block(*db);
        ASSERT_EQ(block.get(second, i), RESULT_OK);
        ASSERT_EQ(block.write(), RESULT_OK);
        // The low 15 bits hold the block number; the top bit must be masked off before the lookup.
        const uint32_t number = block.node()->number & 0x7FFF;
        EXPECT_EQ(committed.count(number), 0u) << "block " << number << " belongs to the committed state";
    }
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    expectConsistent(fileBytes());
}

// The counter goes up once per transaction, however many changes the section sees. Bit 0x8000
// marks it as already counted: in round 2 it reads 0x8002 after the first change, stays so through
// the next two, and is 2 after the commit. Creating the section leaves it at 0.
TEST_F(Sections, ChangeCountersCountTransactions)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t section = newSection(*db);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    EXPECT_EQ(entryWord(*db, section, 10), 0);

    for (uint16_t round = 1; round <= 3; ++round) {
        ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
        ASSERT_EQ(db->setSectionInfo(section, uint16_t(100 + round)), RESULT_OK);
        EXPECT_EQ(entryWord(*db, section, 10), 0x8000 | round);
        ASSERT_EQ(db->setSectionInfo2(section, round), RESULT_OK);
        ASSERT_EQ(writeData(*db, section, 0, BlockFileImage::dataPattern(round)), RESULT_OK);
        EXPECT_EQ(entryWord(*db, section, 10), 0x8000 | round);
        ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        EXPECT_EQ(entryWord(*db, section, 10), round);
        EXPECT_EQ(entryWord(*db, section, 6), 100 + round);
        EXPECT_EQ(entryWord(*db, section, 8), round);
    }
    // A section untouched by a transaction keeps its counter.
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(db->setSectionInfo(newSection(*db), 1), RESULT_OK);
    EXPECT_EQ(entryWord(*db, section, 10), 3);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
}

// Twelve sections of 30 blocks make 360 data blocks in one transaction. Tags are s * 100 + i with
// i below 30, so no two blocks share a tag and a mixed-up block can be noticed.
TEST_F(Sections, ATransactionLargerThanTheCache)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    std::vector<uint32_t> sections;
    for (int i = 0; i < 12; ++i)
        sections.push_back(newSection(*db));
    for (uint32_t s : sections)
        fill(*db, s, 0, 30, s * 100);
    // Everything reads back before and after the commit.
    for (uint32_t s : sections)
        EXPECT_EQ(readData(*db, s, 29), BlockFileImage::dataPattern(s * 100 + 29));
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    db.reset();
    db = openWallet();
    for (uint32_t s : sections)
        for (uint32_t i = 0; i < 30; i += 7)
            EXPECT_EQ(readData(*db, s, i), BlockFileImage::dataPattern(s * 100 + i));
    expectConsistent(fileBytes());
}

TEST_F(Sections, OverwrittenBlocksAreNotReadAndACommitWritesThemInRuns)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t section = newSection(*db);
    fill(*db, section, 0, 30, 1000);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // Reopening drops the cached blocks; otherwise the read count below would prove nothing.
    db.reset();
    db = openWallet();

    kestrintesting::FaultPlan& faults = files().file(kWalletPath)->faults;
    const int readsBefore = faults.reads;
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // A block obtained with overwrite is not read from the file, so the caller has to fill in its
    // whole content.
    for (uint32_t i = 0; i < 30; ++i) {
        BlockHolder block(*db);
        ASSERT_EQ(block.overwrite(section, i), RESULT_OK) << "block " << i;
        const std::vector<uint8_t> data = BlockFileImage::dataPattern(2000 + i);
        std::memcpy(block.data(), data.data(), data.size());
    }
    // The directory and the index block, never a data block.
    EXPECT_LE(faults.reads - readsBefore, 2);
    const int writesBefore = faults.writes;
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // Over 30 blocks in fewer than 10 writes is possible only if neighbouring blocks go out
    // together.
    EXPECT_LT(faults.writes - writesBefore, 10) << "30 new blocks, the index, the directory, the bitmap, the header";

    db.reset();
    db = openWallet();
    for (uint32_t i = 0; i < 30; ++i)
        EXPECT_EQ(readData(*db, section, i), BlockFileImage::dataPattern(2000 + i)) << "block " << i;
    expectConsistent(fileBytes());
}

// Overwrite prepares a block without reading it. If it is refused, here because the transaction is
// not a writing one, a buffer left in the cache could later pass for the block's real content.
TEST_F(Sections, AnOverwriteThatFailsLeavesNoUnreadBlockBehind)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    const uint32_t section = newSection(*db);
    fill(*db, section, 0, 2, 1000);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    db.reset();
    db = openWallet();

    // Block 0 is cached before, block 1 is not: neither may read as zeros afterwards.
    ASSERT_EQ(db->beginTransaction(false), RESULT_OK);
    EXPECT_EQ(readData(*db, section, 0), BlockFileImage::dataPattern(1000));
    for (uint32_t i = 0; i < 2; ++i) {
        BlockHolder block(*db);
        EXPECT_EQ(block.overwrite(section, i), DBA_ERR_NOT_WRITE_ENABLED) << "block " << i;
    }
    for (uint32_t i = 0; i < 2; ++i)
        EXPECT_EQ(readData(*db, section, i), BlockFileImage::dataPattern(1000 + i)) << "block " << i;
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
}

} // namespace
