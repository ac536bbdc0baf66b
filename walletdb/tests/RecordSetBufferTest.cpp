/*
 * Exercises an array of 16-bit words that holds records back to back, each beginning with its own
 * length in words, that word included. Records enter by append, appendWords, copyWords, adopt or
 * takeOver and leave by the erase calls; count, forEach and Iterator walk them by adding up the
 * length words, and stop with an error when one is 0 or reaches past the used words. Capacity
 * grows in blocks of 256 words. The first changed index is the lowest word touched since the last
 * save.
 */
#include "walletdb/RecordSetBuffer.h"
#include "walletdb/DataRecordLister.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DBWallet;
using Iterator = RecordSetBuffer::Iterator;

namespace {

// A record of n words: the length word, then n - 1 words tagged with the record's mark.
std::vector<uint16_t> record(uint16_t n, uint16_t mark)
{
    // record(4, 2) gives {4, 2, 2, 2}. n must be at least 1, as the length word is written without
    // a check.
    std::vector<uint16_t> words(n, mark);
    words[0] = n;
    return words;
}

std::vector<uint16_t> contents(const RecordSetBuffer& buffer)
{
    // Takes the used words only; the spare capacity behind them is not part of the contents.
    return std::vector<uint16_t>(buffer.words(), buffer.words() + buffer.used());
}

// Notes where each visited record begins, as a word offset, and can end the walk early.
class Recorder : public DataRecordLister {
public:
    uint32_t listRecord(const uint16_t* r, int32_t, const uint16_t* words) override
    {
        offsets.push_back(int32_t(r - words));
        // The size is at least 1 here, so a stopAfter of 0 never stops the walk.
        return offsets.size() == stopAfter ? DDR_ENUMERATION_STOPPED : 0;
    }
    std::vector<int32_t> offsets;
    size_t stopAfter = 0;
};

} // namespace

TEST(RecordSetBuffer, GrowsInWholeBlocksAndKeepsEarlierWords)
{
    RecordSetBuffer buffer;
    ASSERT_EQ(buffer.append(record(10, 1).data()), 0u);
    EXPECT_EQ(buffer.capacity(), 256u);
    EXPECT_EQ(buffer.used(), 10);
    EXPECT_EQ(buffer.firstChanged(), 0);

    // Five records of 50 follow the first of 10. After four of them 210 words are used, and the
    // fifth crosses 256 and makes the array grow to 512 with 260 used.
    for (uint16_t i = 2; buffer.used() <= 256; ++i)
        ASSERT_EQ(buffer.append(record(50, i).data()), 0u);
    EXPECT_EQ(buffer.capacity(), 512u);
    EXPECT_EQ(buffer.used(), 260);
    uint32_t records = 0;
    EXPECT_EQ(buffer.count(records), 0u);
    EXPECT_EQ(records, 6u);
    EXPECT_EQ(buffer.words()[0], 10);
    EXPECT_EQ(buffer.words()[9], 1);
    EXPECT_EQ(buffer.words()[10], 50);
    EXPECT_EQ(buffer.words()[259], 6);
}

// 200 words and another 200 do not fit in one block, so the second append has to grow. The old
// array must stay readable until the record has been copied out of it.
TEST(RecordSetBuffer, AppendingARecordOfItsOwnArrayAcrossAGrowthCopiesTheRightWords)
{
    RecordSetBuffer buffer;
    ASSERT_EQ(buffer.append(record(200, 7).data()), 0u);
    // The view points into the array that the growth replaces.
    ASSERT_EQ(buffer.append(buffer.words()), 0u);
    EXPECT_EQ(buffer.capacity(), 512u);
    EXPECT_EQ(contents(buffer), [] {
        auto twice = record(200, 7);
        auto second = record(200, 7);
        twice.insert(twice.end(), second.begin(), second.end());
        return twice;
    }());
}

TEST(RecordSetBuffer, RefusesRecordsThatWouldBreakIt)
{
    RecordSetBuffer buffer;
    // A length of 0 would keep a walk on the same word for ever, so such a record may not get in.
    const uint16_t empty[] = {0, 5};
    EXPECT_EQ(buffer.append(empty), DBW_INVALID_RECORD_LENGTH);
    EXPECT_EQ(buffer.append(nullptr), DBA_INVALID_BUFFER);
    EXPECT_EQ(buffer.used(), 0);
}

TEST(RecordSetBuffer, EraseMovesLaterRecordsDownAndMarksTheFirstChangedWord)
{
    RecordSetBuffer buffer;
    for (uint16_t i = 1; i <= 3; ++i)
        EXPECT_EQ(buffer.append(record(4, i).data()), 0u);
    // A save would set the first changed word to the used count.
    RecordSetBuffer saved;
    // Gives the target an array of its own, with no used words, which takeOver then replaces.
    // Afterwards the source has neither words nor an array.
    saved.adopt(std::unique_ptr<uint16_t[]>(new uint16_t[256]()), 0, 256);
    ASSERT_EQ(saved.takeOver(buffer), 0);
    EXPECT_EQ(buffer.used(), 0);
    EXPECT_EQ(buffer.words(), nullptr);

    // The second record starts at word 4. Erasing it moves the third from word 8 to word 4, which
    // is why index 4 can be erased again below.
    ASSERT_EQ(saved.eraseAt(saved.words() + 4), 0u);
    EXPECT_EQ(saved.firstChanged(), 0); // unchanged minimum
    EXPECT_EQ(contents(saved), (std::vector<uint16_t>{4, 1, 1, 1, 4, 3, 3, 3}));
    ASSERT_EQ(saved.eraseAtIndex(4), 0u);
    EXPECT_EQ(contents(saved), (std::vector<uint16_t>{4, 1, 1, 1}));
}

TEST(RecordSetBuffer, ErasePointersOutsideTheRecordsAreRefused)
{
    RecordSetBuffer buffer;
    EXPECT_EQ(buffer.append(record(4, 9).data()), 0u);
    const uint16_t* words = buffer.words();
    const uint16_t outside[] = {1};
    EXPECT_EQ(buffer.eraseAt(outside), DBA_INVALID_BUFFER);
    EXPECT_EQ(buffer.eraseAt(words + 4), DBA_INVALID_BUFFER); // at the end of the used words
    // One byte further on is not the start of any word, so the address is refused before a length
    // could be read from it.
    EXPECT_EQ(buffer.eraseAt(reinterpret_cast<const uint16_t*>(reinterpret_cast<const char*>(words) + 1)),
              DBA_INVALID_BUFFER);
    EXPECT_EQ(buffer.eraseAt(words + 1), DBA_INVALID_BUFFER); // a "length" of 9 passes the used words
    EXPECT_EQ(buffer.eraseAtIndex(-1), DBA_INVALID_BUFFER);
    EXPECT_EQ(buffer.used(), 4);
}

TEST(RecordSetBuffer, ErasingThroughAnIteratorLeavesItOnTheNextRecord)
{
    RecordSetBuffer buffer;
    for (uint16_t i = 1; i <= 3; ++i)
        EXPECT_EQ(buffer.append(record(uint16_t(2 + i), i).data()), 0u);
    Iterator it = Iterator::begin(buffer);
    // The next() after an erase lands on the record that moved into the gap, here the one marked
    // 2, and does not pass over it. A loop can therefore erase and still call next() on every
    // turn.
    ASSERT_EQ(buffer.eraseAt(it), 0u);
    it.next();
    ASSERT_NE(it.record(), nullptr);
    EXPECT_EQ(it.record()[1], 2);
    it.next();
    EXPECT_EQ(it.record()[1], 3);
    ASSERT_EQ(buffer.eraseAt(it), 0u); // the last record: the iterator becomes the end
    EXPECT_FALSE(it.differs(Iterator::end(buffer)));
    EXPECT_EQ(it.record(), nullptr);

    RecordSetBuffer other;
    // The iterator stands at the end of buffer, and it is no valid position in another buffer
    // either.
    EXPECT_EQ(other.eraseAt(it), DBA_INVALID_BUFFER);
}

TEST(RecordSetBuffer, BrokenLengthWordsStopEveryWalk)
{
    // Record 2 claims more words than remain.
    std::unique_ptr<uint16_t[]> words(new uint16_t[256]());
    // The first record is {2, 1}. The second begins at word 2 and claims 9 words where 3 remain.
    const uint16_t broken[] = {2, 1, 9, 2, 2};
    std::copy(std::begin(broken), std::end(broken), words.get());
    RecordSetBuffer buffer;
    // adopt takes the array over as it is; the bad length shows only when the records are walked.
    buffer.adopt(std::move(words), 5, 256);

    uint32_t records = 0;
    EXPECT_EQ(buffer.count(records), DBW_INVALID_RECORD_LENGTH);
    // The count keeps the whole records found before the bad one.
    EXPECT_EQ(records, 1u);
    Recorder recorder;
    EXPECT_EQ(buffer.forEach(recorder), DBW_INVALID_RECORD_LENGTH);
    EXPECT_EQ(recorder.offsets, std::vector<int32_t>{0});

    Iterator it = Iterator::begin(buffer);
    EXPECT_EQ(it.error(), 0u);
    it.next();
    EXPECT_EQ(it.error(), DBW_INVALID_RECORD_LENGTH);
    it.next(); // never loops on the broken record
    // A broken walk ends at the same place as a finished one, so only error() tells them apart,
    // and a caller has to ask it after the loop.
    EXPECT_FALSE(it.differs(Iterator::end(buffer)));
    EXPECT_EQ(it.error(), DBW_INVALID_RECORD_LENGTH);

    // A first length word of 0.
    std::unique_ptr<uint16_t[]> zero(new uint16_t[256]());
    RecordSetBuffer empty;
    empty.adopt(std::move(zero), 3, 256);
    // Here the first record is already bad, so the iterator has its error before any next().
    EXPECT_EQ(Iterator::begin(empty).error(), DBW_INVALID_RECORD_LENGTH);
    EXPECT_EQ(empty.count(records), DBW_INVALID_RECORD_LENGTH);
    // records still held 1 from the count above, so this shows that count starts again from 0.
    EXPECT_EQ(records, 0u);
}

TEST(RecordSetBuffer, ForEachAndAppendWordsStopAtTheFirstAnswer)
{
    RecordSetBuffer buffer;
    // Three records, {2, 1}, {3, 2, 2} and {1}, come before the length of 0. They stay in the
    // buffer although the call reports an error.
    const uint16_t packed[] = {2, 1, 3, 2, 2, 1, 0, 7};
    EXPECT_EQ(buffer.appendWords(packed, 8), DBW_INVALID_RECORD_LENGTH); // the 0 length ends it
    EXPECT_EQ(contents(buffer), (std::vector<uint16_t>{2, 1, 3, 2, 2, 1}));
    const uint16_t overrun[] = {2, 1, 5, 1};
    EXPECT_EQ(buffer.appendWords(overrun, 4), DBW_INVALID_RECORD_LENGTH);
    // The 6 words from before and the whole record {2, 1}; the record claiming 5 words with 2 left
    // is not added.
    EXPECT_EQ(buffer.used(), 8);

    Recorder recorder;
    // The records begin at words 0, 2, 5 and 6, so stopping at the second leaves offsets 0 and 2.
    recorder.stopAfter = 2;
    EXPECT_EQ(buffer.forEach(recorder), DDR_ENUMERATION_STOPPED);
    EXPECT_EQ(recorder.offsets, (std::vector<int32_t>{0, 2}));
}

TEST(RecordSetBuffer, CopyWordsTakesTheWholeArrayOrNothing)
{
    RecordSetBuffer buffer;
    ASSERT_EQ(buffer.append(record(3, 9).data()), 0u);

    // A broken length word anywhere leaves the earlier contents.
    const uint16_t zeroLength[] = {2, 1, 0, 7};
    const uint16_t overrun[] = {2, 1, 5, 1};
    // Unlike appendWords, which keeps the records before a bad one, copyWords must find every
    // length good before it replaces anything.
    EXPECT_EQ(buffer.copyWords(zeroLength, 4), DBW_INVALID_RECORD_LENGTH);
    EXPECT_EQ(buffer.copyWords(overrun, 4), DBW_INVALID_RECORD_LENGTH);
    EXPECT_EQ(contents(buffer), (std::vector<uint16_t>{3, 9, 9}));

    // Across a block boundary: every word, in whole blocks.
    std::vector<uint16_t> words;
    // Stops at the first size of 300 or more: 8 records of 40 make 320 words, which need two
    // blocks.
    for (uint16_t mark = 1; words.size() < 300; ++mark) {
        const std::vector<uint16_t> next = record(40, mark);
        words.insert(words.end(), next.begin(), next.end());
    }
    ASSERT_EQ(buffer.copyWords(words.data(), uint32_t(words.size())), 0u);
    EXPECT_EQ(contents(buffer), words);
    EXPECT_EQ(buffer.capacity(), 512u);
    uint32_t records = 0;
    EXPECT_EQ(buffer.count(records), 0u);
    EXPECT_EQ(records, 8u);

    // No words is a valid array: null with a size of 0 empties the buffer and is not an error.
    ASSERT_EQ(buffer.copyWords(nullptr, 0), 0u);
    EXPECT_EQ(buffer.used(), 0);
}
