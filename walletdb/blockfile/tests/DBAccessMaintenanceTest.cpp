/*
 * Exercises operations on a whole wallet: undo, sharing between handles, compaction, space counts,
 * integrity reports, reopening after a crash, and the bitmap built for files that lack one. The
 * tests drive DBAccess and mostly judge the file's bytes with the separate image reader, which
 * also checks that bitmap and references agree. Transactions carry the flow: a successful
 * commitData is one commit of one block, and the undo steps depend on how many commits came before
 * them. The integrity test and the tests of files without a bitmap start from prepared images.
 */
#include "base/testing/RecordWords.h"
#include "base/testing/WalletFileBuilder.h"
#include "walletdb/blockfile/tests/BlockFileTestSupport.h"

using namespace DBWallet;
using namespace blockfiletest;
using kestrintesting::FaultPlan;

namespace {

class Maintenance : public BlockFileTest {
protected:
    uint32_t commitData(DBAccess& db, uint32_t section, uint32_t index, uint32_t tag)
    {
        if (uint32_t code = db.beginTransaction(true))
            return code;
        // The argument is evaluated first, so the block is written inside the transaction, and
        // endTransaction is reached with the write's code whether the write worked or not.
        return db.endTransaction(writeData(db, section, index, BlockFileImage::dataPattern(tag)));
    }

    std::vector<uint8_t> sectionContent(uint32_t section)
    {
        // Goes by the file's bytes alone and so shows what was committed, not what an open object
        // holds in its cache.
        return readImage(fileBytes()).sections.at(section).content;
    }

    static std::vector<uint8_t> blockOf(const std::vector<uint8_t>& content, uint32_t index)
    {
        // content must reach past the block asked for; index 3 takes bytes 1536 to 2047.
        return std::vector<uint8_t>(content.begin() + index * 512, content.begin() + (index + 1) * 512);
    }
};

TEST_F(Maintenance, UndoTogglesBetweenTheLastTwoCommits)
{
    auto db = openWallet();
    ASSERT_EQ(db->undoLastCommit(), DBA_ERR_NOT_UNDOABLE); // a new file has nothing to undo
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    uint32_t section = 0;
    ASSERT_EQ(db->createSection(section, 7, 0), RESULT_OK);
    ASSERT_EQ(db->endTransaction(writeData(*db, section, 0, BlockFileImage::dataPattern(1))), RESULT_OK);
    // The last two commits now differ in this block, pattern 1 against pattern 2, so reading it
    // tells which state is current.
    ASSERT_EQ(commitData(*db, section, 0, 2), RESULT_OK);

    EXPECT_EQ(db->undoLastCommit(), RESULT_OK);
    EXPECT_EQ(blockOf(sectionContent(section), 0), BlockFileImage::dataPattern(1));
    // The object's own view has to follow the file, so blocks cached from the undone commit must
    // not be served.
    EXPECT_EQ(readData(*db, section, 0), BlockFileImage::dataPattern(1));
    expectConsistent(fileBytes());
    // Undoing again brings the later state back.
    EXPECT_EQ(db->undoLastCommit(), RESULT_OK);
    EXPECT_EQ(blockOf(sectionContent(section), 0), BlockFileImage::dataPattern(2));
    EXPECT_EQ(readData(*db, section, 0), BlockFileImage::dataPattern(2));

    ASSERT_EQ(db->setAppData("x", 1), RESULT_OK);
    EXPECT_EQ(db->undoLastCommit(), DBA_ERR_NOT_UNDOABLE); // unsaved changes
    // Drops the application data set above, so that the next refusals come from the open
    // transaction alone.
    db->rollback();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    EXPECT_EQ(db->undoLastCommit(), DBA_ERR_NOT_UNDOABLE);
    EXPECT_EQ(db->undoIfUnchanged(), DBA_ERR_NOT_UNDOABLE);
    EXPECT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);

    // A reopened file has no undo.
    db.reset();
    db = openWallet();
    EXPECT_EQ(db->undoLastCommit(), DBA_ERR_NOT_UNDOABLE);
    // One commit after reopening is enough for an undo: it goes back to the state the file was
    // opened with, in which the block holds pattern 2.
    ASSERT_EQ(commitData(*db, section, 0, 3), RESULT_OK);
    EXPECT_EQ(db->undoIfUnchanged(), RESULT_OK);
    EXPECT_EQ(readData(*db, section, 0), BlockFileImage::dataPattern(2));
}

TEST_F(Maintenance, UndoIsRefusedWhenAFailedCommitMayHaveOverwrittenTheOlderState)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    uint32_t section = 0;
    ASSERT_EQ(db->createSection(section, 7, 0), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // A commit writes new copies and gives up the old ones, so after many commits to the same four
    // blocks there is freed space to reuse, and a later commit may land on blocks of the state
    // that undo would return to.
    for (uint32_t i = 0; i < 20; ++i)
        ASSERT_EQ(commitData(*db, section, i % 4, i), RESULT_OK);
    // The flush after the header fails: the blocks were written by then.
    files().file(kWalletPath)->faults = FaultPlan{};
    files().file(kWalletPath)->faults.flushFailAt = 2;
    EXPECT_EQ(commitData(*db, section, 5, 99), DBA_FLUSH_FILE);
    // The failed commit leaves the current state intact, as the check below shows, yet the state
    // before it may no longer be whole, so undo has to refuse.
    EXPECT_EQ(db->undoLastCommit(), DBA_ERR_NOT_UNDOABLE);
    expectConsistent(fileBytes());
}

TEST_F(Maintenance, SharedHandlesSeeEachOthersCommits)
{
    auto writer = openWallet(2, DBAccess::MODE_SHARED);
    ASSERT_EQ(writer->beginTransaction(true), RESULT_OK);
    uint32_t section = 0;
    ASSERT_EQ(writer->createSection(section, 7, 0), RESULT_OK);
    ASSERT_EQ(writer->endTransaction(writeData(*writer, section, 0, BlockFileImage::dataPattern(1))), RESULT_OK);
    // Outside a transaction a shared file refuses changes.
    EXPECT_EQ(writer->setAppData("x", 1), DBA_ERR_NOT_WRITE_ENABLED);

    auto reader = openWallet(2, DBAccess::MODE_SHARED | DBAccess::MODE_READ_ONLY);
    // A shared handle takes a transaction even for reading, because that is when it compares its
    // cache with the file's header.
    ASSERT_EQ(reader->beginTransaction(false), RESULT_OK);
    EXPECT_EQ(readData(*reader, section, 0), BlockFileImage::dataPattern(1));
    ASSERT_EQ(reader->endTransaction(RESULT_OK), RESULT_OK);

    // The reader has ended its transaction, so it does not keep the writer from taking the file.
    ASSERT_EQ(commitData(*writer, section, 0, 2), RESULT_OK);
    // Until its next transaction the reader works from its cache ...
    EXPECT_EQ(readData(*reader, section, 0), BlockFileImage::dataPattern(1));
    // ... which the transaction's look at the header drops.
    ASSERT_EQ(reader->beginTransaction(false), RESULT_OK);
    EXPECT_EQ(readData(*reader, section, 0), BlockFileImage::dataPattern(2));
    ASSERT_EQ(reader->endTransaction(RESULT_OK), RESULT_OK);

    // While one handle writes, another waits for the file and then gives up.
    auto other = openWallet(2, DBAccess::MODE_SHARED);
    ASSERT_EQ(writer->beginTransaction(true), RESULT_OK);
    EXPECT_EQ(other->beginTransaction(true), DBA_UNABLE_TO_LOCK);
    // Reading has to wait too: a transaction for reading cannot start while another handle is
    // writing.
    EXPECT_EQ(reader->beginTransaction(false), DBA_UNABLE_TO_LOCK);
    ASSERT_EQ(writer->endTransaction(RESULT_OK), RESULT_OK);

    // Undo is refused once another writer has committed since.
    ASSERT_EQ(commitData(*other, section, 0, 3), RESULT_OK);
    // The writer's last change was pattern 2, and the other handle has put pattern 3 on top, so an
    // undo from here would throw away a commit the writer did not make. The other handle may undo
    // its own commit, which brings pattern 2 back.
    EXPECT_EQ(writer->undoIfUnchanged(), DBA_ERR_FOREIGN_CHANGES);
    EXPECT_EQ(other->undoIfUnchanged(), RESULT_OK);
    ASSERT_EQ(reader->beginTransaction(false), RESULT_OK);
    EXPECT_EQ(readData(*reader, section, 0), BlockFileImage::dataPattern(2));
    ASSERT_EQ(reader->endTransaction(RESULT_OK), RESULT_OK);

    // An exclusive writer takes the file between transactions and holds it until it closes.
    auto exclusive = make();
    bool created = false;
    ASSERT_EQ(exclusive->open(kWalletPath, created, 0, 0), RESULT_OK);
    EXPECT_EQ(writer->beginTransaction(true), DBA_UNABLE_TO_LOCK);
    exclusive.reset();
    EXPECT_EQ(commitData(*writer, section, 1, 4), RESULT_OK);

    // No change counter exists on this platform.
    auto counted = make();
    EXPECT_EQ(counted->open(kWalletPath, created, DBAccess::MODE_SHARED_COUNTER, 0), DBA_SHARED_PAGE_CREATE);
}

TEST_F(Maintenance, CompactionShrinksTheFileAndKeepsEverySection)
{
    for (uint32_t format : {2u, 3u}) {
        // Removes the file of the previous round, so that openWallet creates one in the format
        // under test.
        files().deleteFile(kWalletPath);
        auto db = openWallet(format);
        ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
        // Section 3 has 300 of the 550 data blocks, so deleting it frees more than half of them.
        const uint32_t sizes[] = {120, 300, 90, 40};
        for (uint32_t s = 2; s < 6; ++s) {
            uint32_t number = s;
            ASSERT_EQ(db->createSection(number, 7, 0), RESULT_OK);
            for (uint32_t i = 0; i < sizes[s - 2]; ++i)
                ASSERT_EQ(writeData(*db, s, i, BlockFileImage::dataPattern(s * 1000 + i)), RESULT_OK);
        }
        ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
        // Deleted in a commit of its own, so the blocks are free in the committed state but still
        // take up room in the file.
        ASSERT_EQ(db->deleteSection(3), RESULT_OK);
        ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        const std::vector<uint8_t> before = fileBytes();
        const ImageState kept = expectConsistent(before);

        ASSERT_EQ(db->compactFile(), RESULT_OK) << "format " << format;
        const std::vector<uint8_t> after = fileBytes();
        const ImageState compacted = expectConsistent(after);
        // 250 of 550 data blocks remain, so a limit of two thirds leaves room for the directory,
        // index and bitmap blocks.
        EXPECT_LT(after.size(), before.size() * 2 / 3) << "format " << format;
        EXPECT_EQ(after.size(), size_t(compacted.blockCount) * 512);
        // The last key is the highest block in use; one more must equal the block count, so no
        // free block is left at the end of the file.
        EXPECT_EQ(compacted.references.rbegin()->first + 1, compacted.blockCount);
        for (uint32_t s : {2u, 4u, 5u})
            EXPECT_EQ(compacted.sections.at(s).content, kept.sections.at(s).content) << "section " << s;
        EXPECT_EQ(compacted.digest(), kept.digest());
        DBAccess::IntegrityReport report;
        ASSERT_EQ(db->checkIntegrity(report), RESULT_OK);
        EXPECT_TRUE(report.Valid);
        EXPECT_EQ(report.NumFileBlks, report.NumDataBlks);

        // A second run finds nothing to gain and says so with a code of its own.
        EXPECT_EQ(db->compactFile(), DBA_COMPACT_UNNEEDED);
        // Compaction also ends the chance to undo, although commits were made through this same
        // object before it.
        EXPECT_EQ(db->undoLastCommit(), DBA_ERR_NOT_UNDOABLE);
        ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
        ASSERT_EQ(writeData(*db, 2, 0, BlockFileImage::dataPattern(7)), RESULT_OK);
        // Compaction works from a committed state and is refused while a transaction holds
        // changes; the transaction itself can still be committed afterwards.
        EXPECT_EQ(db->compactFile(), DBA_UNCOMMITED_UPDATES);
        ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
        db.reset();
        db = openWallet(format);
        // Section 5 was given 40 blocks, so 39 is its last index and 5 * 1000 + 39 its pattern.
        // Reading it after a reopen shows that the moved blocks are found from the file alone.
        EXPECT_EQ(readData(*db, 5, 39), BlockFileImage::dataPattern(5039));
    }
}

TEST_F(Maintenance, SpaceCounts)
{
    auto db = openWallet(2);
    uint32_t sections = 0, capacity = 0;
    uint64_t free = 0;
    ASSERT_EQ(db->countAvailableSections(sections), RESULT_OK);
    // Format 2 has 192 section numbers, and the directory and the bitmap take two of them.
    EXPECT_EQ(sections, 190u);
    ASSERT_EQ(db->getDirectoryCapacity(capacity), RESULT_OK);
    // The directory has one block so far, and 512 / 64 = 8 entries fit in it.
    EXPECT_EQ(capacity, 8u);
    ASSERT_EQ(db->getFreeSpace(free), RESULT_OK);
    // A format 2 file can have 8 * 4096 = 32768 blocks, as many as 15 bits can number once the
    // flag bit is set aside. The header, the directory and the bitmap page use 3 of them.
    EXPECT_EQ(free, (8u * 4096 - 3) * 512);

    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // The first directory block covers numbers 0 to 7, so creating section 9 needs a second one
    // and raises the capacity to 16.
    uint32_t number = 9;
    ASSERT_EQ(db->createSection(number, 7, 0), RESULT_OK);
    number = 0;
    ASSERT_EQ(db->createSection(number, 7, 0), RESULT_OK);
    ASSERT_EQ(db->endTransaction(writeData(*db, 9, 0, BlockFileImage::dataPattern(1))), RESULT_OK);
    ASSERT_EQ(db->countAvailableSections(sections), RESULT_OK);
    // Two sections were created, so 190 - 2 = 188. The numbers skipped below 9 still count as
    // available.
    EXPECT_EQ(sections, 188u);
    ASSERT_EQ(db->getDirectoryCapacity(capacity), RESULT_OK);
    EXPECT_EQ(capacity, 16u);
    ASSERT_EQ(db->getFreeSpace(free), RESULT_OK);
    const ImageState state = expectConsistent(fileBytes());
    EXPECT_EQ(free, (8u * 4096 - state.bitmap.size()) * 512);
}

// A small committed file by hand: the directory, a bitmap page, section 2 of depth 0 and
// section 3 of depth 1; blocks 8 to 11 free.
BlockFileImage integrityImage()
{
    BlockFileImage image(2, 12);
    image.writeHeader(1, 12, 5);
    image.setEntry(1, 0, {.blockCount = 1, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {1}});
    image.setEntry(1, 1, {.blockCount = 1, .type = 1, .slots = {2}});
    image.setEntry(1, 2, {.blockCount = 2, .type = 9, .slots = {3, 4}});
    // Section 3 reaches its data through index block 5, which leads to blocks 6 and 7. The 0x8000
    // on the second pointer is the new-block flag, which the check must mask off to find block 7.
    image.setEntry(1, 3, {.blockCount = 2, .depth = 1, .type = 9, .slots = {5}});
    image.setIndexPointer(5, 0, 6);
    image.setIndexPointer(5, 1, 7 | 0x8000);
    // Marks blocks 0 to 7, exactly the ones referenced, so the undamaged image passes as valid.
    image.markUsedRange(2, 0, 8);
    return image;
}

TEST_F(Maintenance, IntegrityReports)
{
    using Report = DBAccess::IntegrityReport;
    struct Case {
        const char* what;
        std::function<void(BlockFileImage&)> damage;
        // Length of the file in blocks, applied after the damage: 12 keeps the whole image, while
        // 6 cuts off blocks 6 to 11.
        size_t fileBlocks;
        std::function<void(const Report&)> check;
    };
    const Case cases[] = {
        {"whole", [](BlockFileImage&) {}, 12,
         [](const Report& r) {
             EXPECT_TRUE(r.Valid && r.RootPresent && r.Sxn0Present);
             EXPECT_FALSE(r.Truncated);
             EXPECT_EQ(r.NumDataBlks, 12u);
             EXPECT_EQ(r.NumFileBlks, 12u);
             // Blocks 0 to 7 are in use and 8 to 11 are free, so 8 in use and 4 wasted add up to
             // the 12 of the file.
             EXPECT_EQ(r.NumTotalBlks, 8u);
             EXPECT_EQ(r.NumWasteBlks, 4u);
             EXPECT_EQ(r.NumLostBlks + r.NumAtRiskBlks + r.NumOverUsed + r.NumInvalidBlks + r.NumTruncated, 0u);
         }},
        {"lost block", [](BlockFileImage& i) { i.markUsed(2, {9}); }, 12,
         [](const Report& r) {
             EXPECT_FALSE(r.Valid);
             // Block 9 is marked in the bitmap although nothing refers to it, so it could never be
             // handed out again.
             EXPECT_EQ(r.NumLostBlks, 1u);
         }},
        {"block at risk", [](BlockFileImage& i) { i.block(2)[0] &= ~(1 << 6); }, 12,
         [](const Report& r) {
             EXPECT_FALSE(r.Valid);
             // Bit 6 of the bitmap is cleared while section 3 still uses block 6, so a later
             // allocation could give it away.
             EXPECT_EQ(r.NumAtRiskBlks, 1u);
         }},
        {"block used twice", [](BlockFileImage& i) { i.put16(512 + 2 * 64 + 18, 6); }, 12,
         [](const Report& r) {
             EXPECT_FALSE(r.Valid);
             // The patched word sits at 512 for the directory block, plus 2 * 64 for entry 2, plus
             // 18 for its second slot. It named block 4 and now names block 6, which section 3
             // uses as well.
             EXPECT_EQ(r.NumOverUsed, 1u);
             EXPECT_EQ(r.NumLostBlks, 1u); // block 4, no longer referenced
             EXPECT_EQ(r.NumTotalBlks, 8u);
             // Seven different blocks are still in use, 0 to 3 and 5 to 7, which leaves 12 - 7 =
             // 5.
             EXPECT_EQ(r.NumWasteBlks, 5u);
         }},
        {"file cut short", [](BlockFileImage&) {}, 6,
         [](const Report& r) {
             EXPECT_FALSE(r.Valid);
             EXPECT_TRUE(r.Truncated);
             EXPECT_EQ(r.NumFileBlks, 6u);
             // Blocks 6 and 7, the data of section 3, lie past the six blocks that are left. Six
             // of the eight blocks in use remain.
             EXPECT_EQ(r.NumTruncated, 2u);
             EXPECT_EQ(r.NumTotalBlks, 6u);
         }},
        {"pointer beyond the block count", [](BlockFileImage& i) { i.setIndexPointer(5, 1, 20); }, 12,
         [](const Report& r) {
             EXPECT_FALSE(r.Valid);
             // Block 20 lies past the count of 12. The pointer used to name block 7, which stays
             // marked without a reference and is reported as lost below.
             EXPECT_EQ(r.NumInvalidBlks, 1u);
             EXPECT_EQ(r.NumLostBlks, 1u);
             EXPECT_TRUE(r.Sxn0Present);
         }},
        {"directory block beyond the block count",
         [](BlockFileImage& i) {
             i.setEntry(1, 0, {.blockCount = 2, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {1, 30}});
         },
         12,
         [](const Report& r) {
             EXPECT_FALSE(r.Valid);
             EXPECT_FALSE(r.Sxn0Present);
             // Block 30 is past the count of 12. As a block of the directory it appears both in
             // the directory's own figure and in the general one.
             EXPECT_EQ(r.NumSxn0InvalidBlks, 1u);
             EXPECT_EQ(r.NumInvalidBlks, 1u);
         }},
    };
    for (const Case& c : cases) {
        // A fresh image for the case, so that damage does not add up from one to the next.
        BlockFileImage image = integrityImage();
        c.damage(image);
        image.bytes.resize(c.fileBlocks * 512);
        files().setContent(kWalletPath, image.bytes);
        auto db = make();
        bool created = false;
        // Opening succeeds for the damaged images too. Finding the damage is left to
        // checkIntegrity, which returns RESULT_OK even then and puts its findings in the report.
        ASSERT_EQ(db->open(kWalletPath, created, DBAccess::MODE_READ_ONLY, 0), RESULT_OK) << c.what;
        Report report;
        ASSERT_EQ(db->checkIntegrity(report), RESULT_OK) << c.what;
        SCOPED_TRACE(c.what);
        c.check(report);
    }
    DBAccess closed(&platform);
    Report report;
    EXPECT_EQ(closed.checkIntegrity(report), DBA_DATABASE_NOT_OPEN);
}

TEST_F(Maintenance, ACrashBeforeTheHeaderLeavesTheOlderStateWhole)
{
    auto db = openWallet();
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    uint32_t section = 0;
    ASSERT_EQ(db->createSection(section, 7, 0), RESULT_OK);
    for (uint32_t i = 0; i < 10; ++i)
        ASSERT_EQ(writeData(*db, section, i, BlockFileImage::dataPattern(i)), RESULT_OK);
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    const std::vector<uint8_t> committed = fileBytes();

    // The process dies at the header write, after the new blocks reached the disk.
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    // Indexes 0 to 9 replace committed blocks and 10 to 29 are new. The replacements go to other
    // blocks as well, so the file grows past its committed end.
    for (uint32_t i = 0; i < 30; ++i)
        ASSERT_EQ(writeData(*db, section, i, BlockFileImage::dataPattern(100 + i)), RESULT_OK);
    auto& faults = files().file(kWalletPath)->faults;
    faults = FaultPlan{};
    // The first flush has put the new blocks on disk; the crash at the second leaves the older
    // header as the one that survived.
    faults.flushCrashAt = 2;
    (void)db->endTransaction(RESULT_OK);
    db.reset();
    // Taken after the object is gone: these are the bytes the next process would find.
    std::vector<uint8_t> disk = files().file(kWalletPath)->durable;
    ASSERT_GT(disk.size(), committed.size());

    files().setContent(kWalletPath, disk);
    faults = FaultPlan{};
    db = openWallet();
    EXPECT_EQ(readImage(disk).digest(), readImage(committed).digest());
    DBAccess::IntegrityReport report;
    ASSERT_EQ(db->checkIntegrity(report), RESULT_OK);
    EXPECT_TRUE(report.Valid);
    // The orphaned blocks lie beyond the block count: the bitmap of the older state never
    // counted them, so they are neither lost nor in use, and the next commit writes over them.
    EXPECT_EQ(report.NumFileBlks, disk.size() / 512);
    EXPECT_GT(report.NumFileBlks, report.NumDataBlks);
    EXPECT_EQ(report.NumLostBlks, 0u);
    ASSERT_EQ(commitData(*db, section, 3, 999), RESULT_OK);
    EXPECT_EQ(blockOf(sectionContent(section), 3), BlockFileImage::dataPattern(999));
    // The commit above touched only index 3, so index 4 shows its older pattern 4, not 104 from
    // the transaction that died.
    EXPECT_EQ(blockOf(sectionContent(section), 4), BlockFileImage::dataPattern(4));
}

TEST_F(Maintenance, AFileWithoutBitmapGetsOne)
{
    // Access format 1: no bitmap section; blocks 8 and 9 hold leftovers no section uses.
    BlockFileImage image(1, 10);
    image.writeHeader(1, 10, 3);
    image.setEntry(1, 0, {.blockCount = 1, .grown = 1, .type = 2, .info = 64, .info2 = 2, .slots = {1}});
    image.setEntry(1, 2, {.blockCount = 2, .type = 9, .slots = {3, 4}});
    image.setEntry(1, 3, {.blockCount = 2, .depth = 1, .type = 9, .slots = {5}});
    image.setIndexPointer(5, 0, 6);
    image.setIndexPointer(5, 1, 7);
    // The pattern of a block is its own number here, so finding pattern 7 later shows that the
    // data came from block 7.
    for (uint32_t b : {3u, 4u, 6u, 7u, 8u, 9u})
        image.fillData(b, b);
    files().setContent(kWalletPath, image.bytes);
    const std::vector<uint8_t> old = readImage(image.bytes).digest();

    auto db = openWallet();
    // Opening does not convert the file: it still reports format 1 although format 2 was
    // requested. The commits below make it format 2.
    EXPECT_EQ(db->getAccessFormat(), 1u);
    uint64_t free = 0;
    ASSERT_EQ(db->beginTransaction(true), RESULT_OK);
    ASSERT_EQ(db->getFreeSpace(free), RESULT_OK);
    // That is 1 + 1 + 5 = 7 blocks. Blocks 8 and 9 count as free in spite of their contents,
    // because the bitmap is built from what the directory references.
    EXPECT_EQ(free, (8u * 4096 - 7) * 512); // the header, the directory's new copy and 3-7
    ASSERT_EQ(db->endTransaction(RESULT_OK), RESULT_OK);
    // Index 2 lies just past the two blocks of section 3, so this commit also grows a section with
    // space taken from the new bitmap.
    ASSERT_EQ(commitData(*db, 3, 2, 42), RESULT_OK);
    db.reset();

    const std::vector<uint8_t> bytes = fileBytes();
    const ImageState state = expectConsistent(bytes);
    EXPECT_EQ(state.format, 2);
    EXPECT_EQ(state.sections.at(1).type, 1);
    EXPECT_EQ(blockOf(state.sections.at(3).content, 2), BlockFileImage::dataPattern(42));
    EXPECT_EQ(blockOf(state.sections.at(3).content, 1), BlockFileImage::dataPattern(7));
    EXPECT_EQ(state.sections.at(2).content, readImage(image.bytes).sections.at(2).content);
    // Section 3 has gained a block, so the digest must differ; the checks above show that its old
    // block and section 2 came through unchanged.
    EXPECT_NE(state.digest(), old);
}

TEST_F(Maintenance, AnOldWalletWithoutBitmapKeepsItsTablesThroughWritesAndUndo)
{
    // A format-1 wallet of access format 0 or 1: the first write builds the bitmap from the
    // directory; undoing that commit brings the bitmap-less header back, and the next write
    // must build it again rather than take the wallet's blocks for free ones.
    for (uint16_t format : {0, 1}) {
        SCOPED_TRACE(format);
        walletfixture::WalletDescription wallet(1);
        wallet.accessFormat = format;
        wallet.categories = {{.name = u"Cards", .oldIndex = 1}, {.name = u"Web", .oldIndex = 2}};
        wallet.cards = {walletfixture::RecordWords().shortField(0x0001, 1).text(0x8002, u"Visa").endMarker()};
        wallet.secondCards = {walletfixture::RecordWords().shortField(0x0001, 2).text(0x8002, u"Mail").endMarker()};
        wallet.byteSections = {std::vector<uint8_t>(600, 7)};
        const std::vector<uint8_t> original = walletfixture::walletFileBytes(wallet);
        files().setContent(kWalletPath, original);
        const ImageState before = readImage(original);
        ASSERT_EQ(before.error, "");
        const uint32_t extra = walletfixture::kFirstExtraSection;

        auto db = openWallet();
        // The first write to the old file; the checks after it show format 2 and a bitmap in
        // section 1.
        ASSERT_EQ(commitData(*db, extra, 0, 11), RESULT_OK);
        ImageState state = expectConsistent(fileBytes());
        EXPECT_EQ(state.format, 2);
        EXPECT_EQ(state.sections.at(1).type, 1);

        ASSERT_EQ(db->undoLastCommit(), RESULT_OK);
        // The undo brings back the earlier header and with it the old format number, 0 or 1.
        EXPECT_EQ(readImage(fileBytes()).format, format);
        ASSERT_EQ(commitData(*db, extra, 1, 12), RESULT_OK);
        db.reset();

        state = expectConsistent(fileBytes());
        EXPECT_EQ(state.format, 2);
        for (uint32_t section :
             {walletfixture::kCategorySection, walletfixture::kCardSection, walletfixture::kSecondCardSection})
            EXPECT_EQ(state.sections.at(section).content, before.sections.at(section).content) << section;
        // The undo took back the write of pattern 11, so block 0 holds its original bytes again.
        // Block 1 was written after the undo and keeps pattern 12.
        EXPECT_EQ(blockOf(state.sections.at(extra).content, 0), blockOf(before.sections.at(extra).content, 0));
        EXPECT_EQ(blockOf(state.sections.at(extra).content, 1), BlockFileImage::dataPattern(12));
        EXPECT_EQ(state.appArea, before.appArea);
    }
}

} // namespace
