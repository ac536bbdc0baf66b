/*
 * Exercises the transaction rules of DBAccess: when changes reach the wallet file, when they are
 * thrown away and what a closed object answers. Most tests start from populated(), which commits
 * sections 2 and 3, then make changes between beginTransaction and endTransaction. Results are
 * checked from two sides: through reads on the same object, and through the file's raw bytes and
 * its write and flush counts.
 */
#include "walletdb/blockfile/tests/BlockFileTestSupport.h"

using namespace DBWallet;
using namespace blockfiletest;

namespace {

class Transactions : public BlockFileTest {
protected:
    // A wallet with two sections of data, committed.
    std::unique_ptr<DBAccess> populated()
    {
        auto db = openWallet();
        EXPECT_EQ(db->beginTransaction(true), RESULT_OK);
        for (uint32_t s = 2; s <= 3; ++s) {
            // createSection gets a copy, so the loop counter stays as it is whatever the call does
            // with its argument.
            uint32_t number = s;
            EXPECT_EQ(db->createSection(number, 7, 0), RESULT_OK);
            // The seed s * 100 + i differs for every block: block 7 of section 2 holds pattern
            // 207, block 19 of section 3 holds pattern 319. A block read from the wrong place
            // therefore shows.
            for (uint32_t i = 0; i < 20; ++i)
                EXPECT_EQ(writeData(*db, s, i, BlockFileImage::dataPattern(s * 100 + i)), RESULT_OK);
        }
        EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        return db;
    }

    // A running count kept with the file, so tests compare a value from before with one from
    // after.
    int writes() { return files().file(kWalletPath)->faults.writes; }
};

TEST_F(Transactions, ARolledBackTransactionLeavesTheFileAsItWas)
{
    auto db = populated();
    const std::vector<uint8_t> before = fileBytes();
    // Taken after populated() has committed, so any difference comes from the transaction under
    // test.
    const int writesBefore = writes();

    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    uint32_t number = 0;
    ASSERT_EQ(db->createSection(number, 9, 0), RESULT_OK);
    // 60 blocks are more than the 40 that populated() committed, so the rollback has to drop more
    // than the file held.
    for (uint32_t i = 0; i < 60; ++i)
        ASSERT_EQ(writeData(*db, number, i, BlockFileImage::dataPattern(i)), RESULT_OK);
    ASSERT_EQ(db->deleteSection(2), RESULT_OK);
    ASSERT_EQ(db->truncateSection(3, 5), RESULT_OK);
    ASSERT_EQ(db->setAppData("changed", 7), RESULT_OK);
    const uint32_t identifier[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_EQ(db->setIdentifier(identifier), RESULT_OK);
    EXPECT_TRUE(db->isDirty());
    // endTransaction takes the outcome so far: RESULT_OK commits, any other code used here rolls
    // back and comes back as the return value.
    EXPECT_EQ(db->endTransaction(DBA_ERR_CANCEL), DBA_ERR_CANCEL);

    EXPECT_FALSE(db->isDirty());
    // The count must not move at all. Changes stay in memory until the commit, so a rollback has
    // nothing to restore in the file.
    EXPECT_EQ(writes(), writesBefore);
    EXPECT_EQ(fileBytes(), before);
    // The object goes on from the committed state.
    EXPECT_EQ(readData(*db, 2, 7), BlockFileImage::dataPattern(207));
    // Block 19 lay beyond the truncation to 5 blocks, so reading it proves that the section's
    // length came back too.
    EXPECT_EQ(readData(*db, 3, 19), BlockFileImage::dataPattern(319));
    char app[7] = {};
    ASSERT_EQ(db->getAppData(app, 7), 0u);
    // populated() never sets the application area, so seven zero bytes mean that "changed" is
    // gone.
    EXPECT_EQ(std::string(app, 7), std::string(7, '\0'));
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(writeData(*db, 2, 0, BlockFileImage::dataPattern(1)), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // Section 3 must still have its 20 blocks after a later commit. Had the rolled back truncation
    // lingered in memory, this commit would have carried it into the file.
    EXPECT_EQ(expectConsistent(fileBytes()).sections.at(3).dataBlocks.size(), 20u);
}

TEST_F(Transactions, OnlyTheOutermostEndCommitsOrRollsBack)
{
    auto db = populated();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // Transactions nest by count: two begins need two ends, and only the second end decides.
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(writeData(*db, 2, 0, BlockFileImage::dataPattern(1)), RESULT_OK);
    // An inner failure is handed back but rolls nothing back.
    EXPECT_EQ(db->endTransaction(DBA_ERR_CANCEL), DBA_ERR_CANCEL);
    EXPECT_TRUE(db->isDirty());
    EXPECT_EQ(readData(*db, 2, 0), BlockFileImage::dataPattern(1));
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // readImage parses the file's bytes apart from db, so this shows what was stored, not what is
    // cached. The first 512 bytes of the content are block 0.
    const std::vector<uint8_t> content = readImage(fileBytes()).sections.at(2).content;
    EXPECT_EQ(std::vector<uint8_t>(content.begin(), content.begin() + 512), BlockFileImage::dataPattern(1));

    // A failure at the outermost level rolls back what an inner level did.
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(writeData(*db, 2, 0, BlockFileImage::dataPattern(2)), RESULT_OK);
    // RESULT_OK from the inner level commits nothing yet; the outer end can still undo it.
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    EXPECT_EQ(db->endTransaction(DBA_ERR_CANCEL), DBA_ERR_CANCEL);
    // Pattern 1 is what the first half of this test committed, so the rollback goes back to the
    // last commit and not to pattern 200 from populated().
    EXPECT_EQ(readData(*db, 2, 0), BlockFileImage::dataPattern(1));
}

TEST_F(Transactions, ACommitWithNothingChangedWritesNothing)
{
    auto db = populated();
    const int writesBefore = writes();
    const uint32_t counter = readImage(fileBytes()).commitCounter;
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // Reading inside a write transaction must not mark anything as changed.
    readData(*db, 3, 4);
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // A direct commit with nothing pending also succeeds without touching the file.
    EXPECT_EQ(db->commit(), RESULT_OK);
    EXPECT_EQ(writes(), writesBefore);
    EXPECT_EQ(readImage(fileBytes()).commitCounter, counter);
}

TEST_F(Transactions, EveryCommitCountsOnce)
{
    auto db = populated();
    const uint32_t counter = readImage(fileBytes()).commitCounter;
    // Each round writes another block with another pattern, so there is a real change to commit.
    // The counter then reads counter + 1, + 2 and + 3.
    for (uint32_t round = 1; round <= 3; ++round) {
        ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
        ASSERT_EQ(writeData(*db, 3, round, BlockFileImage::dataPattern(round)), RESULT_OK);
        ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        EXPECT_EQ(readImage(fileBytes()).commitCounter, counter + round);
    }
}

TEST_F(Transactions, ApplicationAreaAndIdentifier)
{
    auto db = populated();
    const std::vector<uint8_t> before = fileBytes();
    // One byte more than the 256 the area holds, to hit the limit from both sides: 257 is refused,
    // 256 is accepted. Steps of 3 give the first 256 bytes all different values, so a shifted copy
    // would show.
    std::vector<uint8_t> app(257, 0);
    for (size_t i = 0; i < app.size(); ++i)
        app[i] = uint8_t(i * 3 + 1);
    EXPECT_EQ(db->setAppData(app.data(), 257), DBA_APP_DATA_SIZE);
    ASSERT_EQ(db->setAppData(app.data(), 256), RESULT_OK);
    // 0x10001 does not fit in 16 bits. The identifier is stored as 16-bit words, so this one reads
    // back as 1 at the end of the test, while 0xFFFF survives.
    const uint32_t identifier[8] = {0x10001, 2, 3, 4, 5, 6, 7, 0xFFFF};
    ASSERT_EQ(db->setIdentifier(identifier), RESULT_OK);
    // Outside a transaction the changes wait for the next commit.
    EXPECT_TRUE(db->isDirty());
    EXPECT_EQ(fileBytes(), before);
    const int flushes = files().file(kWalletPath)->faults.flushes;
    ASSERT_EQ(db->commit(), RESULT_OK);
    // No block changed, so only the header is written and flushed.
    EXPECT_EQ(files().file(kWalletPath)->faults.flushes, flushes + 1);

    const std::vector<uint8_t> after = fileBytes();
    const ImageState state = expectConsistent(after);
    EXPECT_EQ(state.appArea, std::vector<uint8_t>(app.begin(), app.begin() + 256));
    // Only the identifier, the application area, the counter and the checksum changed.
    for (size_t i = 0; i < after.size(); ++i) {
        // Bytes 140 to 155 are the eight identifier words of two bytes each, 256 to 511 the
        // application area. The other two ranges belong to the counter and the checksum.
        const bool allowed =
            (i >= 132 && i < 134) || (i >= 140 && i < 156) || (i >= 160 && i < 164) || (i >= 256 && i < 512);
        if (!allowed) {
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
        }
    }
    // The old object goes before the new one opens, so the values below can only come from the
    // file.
    db.reset();
    db = openWallet();
    // The buffer is longer than the area. The 44 bytes past the first 256 must keep their 0xEE,
    // which shows that getAppData writes no further than the area's size.
    std::vector<uint8_t> read(300, 0xEE);
    ASSERT_EQ(db->getAppData(read.data(), 300), RESULT_OK);
    EXPECT_EQ(std::vector<uint8_t>(read.begin(), read.begin() + 256),
              std::vector<uint8_t>(app.begin(), app.begin() + 256));
    EXPECT_EQ(std::vector<uint8_t>(read.begin() + 256, read.end()), std::vector<uint8_t>(44, 0xEE));
    uint32_t got[8] = {};
    ASSERT_EQ(db->getIdentifier(got), RESULT_OK);
    EXPECT_EQ(std::vector<uint32_t>(got, got + 8), std::vector<uint32_t>({1, 2, 3, 4, 5, 6, 7, 0xFFFF}));
}

TEST_F(Transactions, AReadingTransactionRefusesChanges)
{
    auto db = populated();
    ASSERT_EQ(db->beginTransaction(false), RESULT_OK);
    BlockNode* node = nullptr;
    // node points at the cached block itself, which is why a change through it could leak into
    // later reads.
    ASSERT_EQ(db->getBlock(2, 0, node), RESULT_OK);
    // A change made to the buffer against the rules does not survive in the cache.
    node->data[0] ^= 0xFF;
    EXPECT_EQ(db->writeBlock(node, true), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(db->setSectionInfo(2, 1), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(db->truncateSection(2, 0), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(db->deleteSection(2), DBA_ERR_NOT_WRITE_ENABLED);
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // Pattern 200 is block 0 of section 2 as committed, so the flipped first byte is gone.
    EXPECT_EQ(readData(*db, 2, 0), BlockFileImage::dataPattern(200));
    // Exclusive files accept changes between transactions again.
    EXPECT_EQ(db->setSectionInfo(2, 1), RESULT_OK);
    EXPECT_EQ(db->commit(), RESULT_OK);
}

TEST_F(Transactions, ClosedObjectsAnswerNotOpen)
{
    // make() hands out an object that has not been opened yet.
    auto db = make();
    BlockNode* node = nullptr;
    EXPECT_EQ(db->beginTransaction(true), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(db->commit(), DBA_DATABASE_NOT_OPEN);
    EXPECT_EQ(db->getBlock(2, 0, node), DBA_DATABASE_NOT_OPEN);
    uint32_t number = 0;
    EXPECT_EQ(db->createSection(number, 3, 0), DBA_DATABASE_NOT_OPEN);
    int64_t size = 0;
    EXPECT_FALSE(db->getFileSize(size));
    // This call has no result code to return, so 0 stands for "not open", as false does for
    // getFileSize.
    EXPECT_EQ(db->getDateModified(), 0u);

    // A closed object opens again.
    populated().reset();
    db = openWallet();
    // After an explicit close the same object is opened again below, with no new one made.
    EXPECT_EQ(db->close(), RESULT_OK);
    EXPECT_FALSE(db->isOpen());
    bool created = false;
    ASSERT_EQ(db->open(kWalletPath, created, 0, 0), RESULT_OK);
    EXPECT_EQ(readData(*db, 3, 3), BlockFileImage::dataPattern(303));
}

} // namespace
