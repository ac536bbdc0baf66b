/*
 * Checks record sets kept in a section of a block file, where every word is stored complemented. A
 * table loads the section's blocks into memory, is edited with the calls of RecordSetBuffer, and
 * on save writes back from the first changed block on. The section's entry then holds the number
 * of blocks at byte 0, the words used in the last block at byte 8 and the block numbers from byte
 * 16. Changes to the file run inside storage.commit, whose function answers 0 for success, and the
 * tests then read the stored bytes.
 */
#include "walletdb/RecordSetTable.h"
#include "StorageFixture.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DBWallet;
using Iterator = RecordSetBuffer::Iterator;

namespace {

// Record k: its length word, then k, then filler words.
std::vector<uint16_t> record(uint16_t k)
{
    // Lengths run from 2 to 8 words, so records also cross block boundaries. For k = 9 the record
    // is {4, 9, 0x5A09, 0x5A09}.
    std::vector<uint16_t> words(2 + k % 7, uint16_t(0x5A00 | (k & 0xFF)));
    words[0] = uint16_t(words.size());
    words[1] = k;
    return words;
}

std::vector<std::vector<uint16_t>> records(RecordSetTable& table)
{
    std::vector<std::vector<uint16_t>> all;
    // The walk also ends at a broken length word, so damage shows as missing records when the
    // result is compared.
    for (Iterator it = Iterator::begin(table); it.differs(Iterator::end(table)); it.next())
        all.emplace_back(it.record(), it.record() + it.length());
    return all;
}

uint32_t newSection(DBAccess& file)
{
    uint32_t section = 0;
    // The new number comes back through section. The checks are EXPECT because ASSERT can't be
    // used in a function that returns a value.
    EXPECT_EQ(file.createSection(section, RecordSetTable::SECTION_TYPE, 0), RESULT_OK);
    EXPECT_EQ(file.setSectionInfo(section, 2), RESULT_OK);
    return section;
}

} // namespace

TEST(RecordSetTable, AHandBuiltSectionLoadsItsComplementedRecords)
{
    // Three records of 3, 2 and 4 words. 0xFFFF and 0 change places when complemented, so a load
    // that left out the step would not get past the comparison.
    const std::vector<uint16_t> words{3, 0x1111, 0x2222, 2, 0xFFFF, 4, 0, 0x8000, 1};
    WalletImage image;
    image.addSection(4, 3, 2, uint16_t(words.size()), WalletImage::complementedBlocks(words));
    StorageFixture storage("recordset-fixture");
    ASSERT_EQ(storage.openImage(image), 0u);

    RecordSetTable table(storage.file, 4);
    uint32_t count = 0;
    // There is no load() before this: count loads the section itself when it is first needed.
    ASSERT_EQ(table.count(count), 0u);
    EXPECT_EQ(count, 3u);
    EXPECT_TRUE(table.isLoaded());
    EXPECT_EQ(table.used(), 9);
    // Equal to the used count, which means that nothing has changed since the load.
    EXPECT_EQ(table.firstChanged(), 9);
    EXPECT_EQ(std::vector<uint16_t>(table.words(), table.words() + 9), words);
}

TEST(RecordSetTable, DamagedSectionsAreRefused)
{
    // load and count are listed apart because they check different things. Loading refuses a last
    // block with 0 or more than 256 words, while a bad length word passes the load and is found
    // only by walking the records.
    const struct {
        const char* what;
        uint16_t lastWords;
        std::vector<uint16_t> words;
        uint32_t load, count;
    } cases[] = {
        {"no words in the last block", 0, {2, 1}, DBW_INVALID_RECORD_LENGTH, DBW_INVALID_RECORD_LENGTH},
        {"more words than a block", 300, {2, 1}, DBW_INVALID_RECORD_LENGTH, DBW_INVALID_RECORD_LENGTH},
        {"a record past the end", 3, {2, 1, 9}, 0, DBW_INVALID_RECORD_LENGTH},
        {"a zero length word", 3, {2, 1, 0}, 0, DBW_INVALID_RECORD_LENGTH},
    };
    for (const auto& c : cases) {
        WalletImage image;
        image.addSection(2, 3, 2, c.lastWords, WalletImage::complementedBlocks(c.words));
        StorageFixture storage("recordset-damaged");
        ASSERT_EQ(storage.openImage(image), 0u);
        RecordSetTable table(storage.file, 2);
        EXPECT_EQ(table.load(), c.load) << c.what;
        uint32_t count = 0;
        EXPECT_EQ(table.count(count), c.count) << c.what;
    }
    StorageFixture storage("recordset-none");
    ASSERT_EQ(storage.openImage(WalletImage()), 0u);
    // Section 0 can't hold a record set, and the refusal has a code of its own.
    RecordSetTable directory(storage.file, 0);
    EXPECT_EQ(directory.load(), DBA_SECTION_NUMBER);
}

TEST(RecordSetTable, AThousandRecordsSurviveSaveAndReopenStoredComplemented)
{
    StorageFixture storage("recordset-thousand");
    ASSERT_EQ(storage.create(), 0u);
    uint32_t section = 0;
    std::vector<std::vector<uint16_t>> written;
    ASSERT_EQ(storage.commit([&] {
        section = newSection(storage.file);
        // This table ends with the function, so the comparison below can only be met by what
        // reached the file.
        RecordSetTable table(storage.file, section);
        for (uint16_t k = 0; k < 1000; ++k) {
            written.push_back(record(k));
            // A result other than 0 leaves the function at once and becomes the result of the
            // commit.
            if (uint32_t r = table.append(written.back().data()))
                return r;
        }
        return table.save();
    }),
              0u);

    ASSERT_EQ(storage.reopen(), 0u);
    RecordSetTable table(storage.file, section);
    ASSERT_EQ(table.load(), 0u);
    EXPECT_EQ(records(table), written);

    const auto used = uint32_t(table.used());
    // Rounded up to whole blocks. The 1000 records take 4997 words, so there are 20 blocks, and
    // the last one holds 4997 - 19 * 256 = 133 words.
    const uint32_t blocks = (used + 255) / 256;
    const std::vector<uint8_t> entry = storage.entry(section);
    EXPECT_EQ(le16(entry, 0), blocks);
    EXPECT_EQ(le16(entry, 8), used - (blocks - 1) * 256);
    for (uint32_t b = 0; b < blocks; ++b) {
        const std::vector<uint8_t> stored = storage.block(section, b);
        for (uint32_t i = 0; i < 256; ++i) {
            const uint32_t word = b * 256 + i;
            // Words behind the used ones count as 0 and are therefore stored as 0xFFFF, so the
            // rest of the last block has a fixed content too.
            const uint16_t plain = word < used ? table.words()[word] : 0;
            ASSERT_EQ(le16(stored, 2 * i), uint16_t(~plain)) << word;
        }
    }
}

TEST(RecordSetTable, ExactlyOneFullBlockRecords256Words)
{
    StorageFixture storage("recordset-256");
    ASSERT_EQ(storage.create(), 0u);
    uint32_t section = 0;
    ASSERT_EQ(storage.commit([&] {
        section = newSection(storage.file);
        RecordSetTable table(storage.file, section);
        // Two records of 128 words fill the block exactly. The entry must then say 256 words in
        // the last block and not 0, which a load would refuse, and no empty second block may be
        // added.
        std::vector<uint16_t> big(128, 7);
        big[0] = 128;
        EXPECT_EQ(table.append(big.data()), 0u);
        EXPECT_EQ(table.append(big.data()), 0u);
        return table.save();
    }),
              0u);
    EXPECT_EQ(le16(storage.entry(section), 0), 1);
    EXPECT_EQ(le16(storage.entry(section), 8), 256);
}

TEST(RecordSetTable, SavingRewritesOnlyFromTheFirstChangedBlockAndCutsTheSection)
{
    StorageFixture storage("recordset-partial");
    ASSERT_EQ(storage.create(), 0u);
    uint32_t section = 0;
    ASSERT_EQ(storage.commit([&] {
        section = newSection(storage.file);
        RecordSetTable table(storage.file, section);
        // 200 records take 994 words and so four blocks. The last record starts at word 989, in
        // block 3, and erasing it leaves blocks 0 to 2 untouched.
        for (uint16_t k = 0; k < 200; ++k)
            if (uint32_t r = table.append(record(k).data()))
                return r;
        return table.save();
    }),
              0u);
    const std::vector<uint8_t> before = storage.entry(section);
    const uint16_t blocksBefore = le16(before, 0);
    ASSERT_GE(blocksBefore, 3);

    RecordSetTable table(storage.file, section);
    ASSERT_EQ(table.load(), 0u);
    // Erase the last record: only the last block changes.
    Iterator last = Iterator::begin(table);
    // Iterators only go forward, so last follows one step behind until the end is reached.
    for (Iterator it = last; it.differs(Iterator::end(table)); it.next())
        last = it;
    const auto lastPosition = uint32_t(last.position());
    ASSERT_EQ(storage.commit([&] {
        if (uint32_t r = table.eraseAt(last))
            return r;
        return table.save();
    }),
              0u);
    // Block numbers of the slots, without the new-block flag that only describes a transaction.
    const std::vector<uint8_t> after = storage.entry(section);
    // Block numbers are 16-bit words from byte 16 of the entry on; the mask takes off the flag in
    // the top bit.
    auto slot = [](const std::vector<uint8_t>& entry, uint32_t b) { return le16(entry, 16 + 2 * b) & 0x7FFF; };
    for (uint32_t b = 0; b < lastPosition / 256; ++b)
        EXPECT_EQ(slot(after, b), slot(before, b)) << b;
    // A changed block is written under another block number, while the slots before it keep
    // theirs.
    EXPECT_NE(slot(after, lastPosition / 256), slot(before, lastPosition / 256));

    // Erasing down to one record cuts the section; the words behind it are stored as zeros.
    ASSERT_EQ(storage.commit([&] {
        // The second record begins where the first one's length says, and each erase moves the
        // next one there. The loop ends when only the first record, {2, 0}, is left.
        while (table.used() > int32_t(table.words()[0]))
            if (uint32_t r = table.eraseAtIndex(int32_t(table.words()[0])))
                return r;
        return table.save();
    }),
              0u);
    EXPECT_EQ(le16(storage.entry(section), 0), 1);
    EXPECT_EQ(le16(storage.entry(section), 8), table.used());
    const std::vector<uint8_t> stored = storage.block(section, 0);
    // Only the first 2 words are in use. The others must not keep words of the erased records, so
    // they are checked up to the end of the block.
    for (uint32_t i = uint32_t(table.used()); i < 256; ++i)
        ASSERT_EQ(le16(stored, 2 * i), 0xFFFF) << i;

    // Nothing left: no blocks, no words.
    ASSERT_EQ(storage.commit([&] {
        if (uint32_t r = table.eraseAtIndex(0))
            return r;
        return table.save();
    }),
              0u);
    // Without records the entry has 0 blocks, and only then is 0 the right count for the last
    // block.
    EXPECT_EQ(le16(storage.entry(section), 0), 0);
    EXPECT_EQ(le16(storage.entry(section), 8), 0);
}

TEST(RecordSetTable, AReadOnlyTableRefusesToSave)
{
    StorageFixture storage("recordset-readonly");
    ASSERT_EQ(storage.create(), 0u);
    uint32_t section = 0;
    ASSERT_EQ(storage.commit([&] {
        section = newSection(storage.file);
        return 0u;
    }),
              0u);
    RecordSetTable table(storage.file, section);
    table.setReadOnly(true);
    // Read-only does not stop changes in memory; the refusal comes when they are to be written.
    ASSERT_EQ(table.append(record(1).data()), 0u);
    EXPECT_EQ(table.save(), DBA_ERR_NOT_WRITE_ENABLED);
}
