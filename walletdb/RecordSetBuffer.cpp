/*
 * Keeps length-prefixed records packed in one array without a separate index, so each walk steps
 * from one length word to the next and stops at a broken one. Methods that add words make room
 * through reserve before they write, and edits widen the span of changed words that RecordSetTable
 * reads when it saves. An edit that changes a length shifts the records after it, and growth
 * replaces the array, so positions and record pointers held across an edit can go stale.
 */
#include "walletdb/RecordSetBuffer.h"

#include "walletdb/DataRecordLister.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

namespace DBWallet {

namespace {
// Far below the 32-bit index limit, and far above any wallet (65535 records of at most 32766 words).
constexpr uint32_t kMaxWords = uint32_t(std::numeric_limits<int32_t>::max() / 2);
} // namespace

// Needs an index from 0 to m_used - 1. With 10 words used, a length of 3 at index 7 just fits,
// while 4 runs past the end and gives 0. Callers must stop on 0, or their walk would stay in place
// for ever.
uint32_t RecordSetBuffer::recordLengthAt(int32_t index) const
{
    const uint32_t length = m_words[index];
    if (length == 0 || length > uint32_t(m_used - index))
        return 0;
    return length;
}

// A failure leaves the array and capacity untouched. With 1024 words of capacity and 1030 needed,
// 5 blocks would do, but doubling gives 8, so 2048 words.
uint32_t RecordSetBuffer::reserve(uint32_t needed, std::unique_ptr<uint16_t[]>& previous)
{
    if (needed > kMaxWords)
        return DBA_NOT_ENOUGH_MEMORY;
    if (needed <= m_capacity)
        return RESULT_OK;
    // Whole blocks, at least doubling: a table built one record at a time must not copy its
    // whole array for every block it grows.
    const uint32_t maxBlocks = (kMaxWords + kWordsPerBlock - 1) / kWordsPerBlock;
    // The cap keeps the doubling within the blocks that kMaxWords needs, so the word count
    // computed from it fits in 32 bits.
    const uint32_t blocks = std::min(
        maxBlocks, std::max((needed + kWordsPerBlock - 1) / kWordsPerBlock, 2 * (m_capacity / kWordsPerBlock)));
    // Words past the used ones are never read: no need to zero them.
    std::unique_ptr<uint16_t[]> resized(new (std::nothrow) uint16_t[blocks * kWordsPerBlock]);
    if (!resized)
        return DBA_NOT_ENOUGH_MEMORY;
    if (m_used > 0)
        std::memcpy(resized.get(), m_words.get(), size_t(m_used) * 2);
    previous = std::exchange(m_words, std::move(resized));
    m_capacity = blocks * kWordsPerBlock;
    return RESULT_OK;
}

// For edits that add or move words: the changed span gets an open end, which RecordSetTable cuts
// to the used words when it saves.
void RecordSetBuffer::markTailChanged(int32_t index)
{
    m_firstChanged = std::min(m_firstChanged, index);
    m_changedEnd = kWholeTail;
}

uint32_t RecordSetBuffer::append(const uint16_t* record)
{
    if (!record)
        return DBA_INVALID_BUFFER;
    const uint32_t length = record[0];
    if (length == 0)
        return DBW_INVALID_RECORD_LENGTH;
    // The record may lie in this very array: the old array stays alive until it is copied.
    std::unique_ptr<uint16_t[]> previous;
    if (uint32_t result = reserve(uint32_t(m_used) + length, previous))
        return result;
    // Marked before m_used grows, because the change begins at the old end.
    markTailChanged(m_used);
    std::memmove(m_words.get() + m_used, record, size_t(length) * 2);
    m_used += int32_t(length);
    return RESULT_OK;
}

uint32_t RecordSetBuffer::replaceAtIndex(int32_t index, const uint16_t* record)
{
    if (!record || index < 0 || index >= m_used)
        return DBA_INVALID_BUFFER;
    const uint32_t length = record[0];
    if (length == 0)
        return DBW_INVALID_RECORD_LENGTH;
    const uint32_t oldLength = m_words[index];
    if (oldLength == 0 || oldLength > uint32_t(m_used - index))
        return DBA_INVALID_BUFFER;
    // The record may lie in this very array: take a copy before anything moves.
    const std::vector<uint16_t> copy(record, record + length);

    if (length == oldLength) {
        // An identical record leaves the changed span alone, so it causes no block to be written.
        if (std::equal(copy.begin(), copy.end(), &m_words[index]))
            return RESULT_OK;
        std::copy(copy.begin(), copy.end(), &m_words[index]);
        // After a save, replacing 10 words at index 300 gives the span 300 to 310, which lies in
        // block 1 alone.
        m_firstChanged = std::min(m_firstChanged, index);
        m_changedEnd = std::max(m_changedEnd, index + int32_t(length));
        return RESULT_OK;
    }
    const uint32_t newUsed = uint32_t(m_used) - oldLength + length;
    std::unique_ptr<uint16_t[]> previous;
    if (uint32_t result = reserve(newUsed, previous))
        return result;
    const int32_t after = index + int32_t(oldLength);
    // With 30 words used, replacing 5 words at index 10 by 8 moves the 15 words from index 15 to
    // 18 and leaves 33 used.
    std::memmove(&m_words[index + int32_t(length)], &m_words[after], size_t(m_used - after) * 2);
    std::copy(copy.begin(), copy.end(), &m_words[index]);
    m_used = int32_t(newUsed);
    markTailChanged(index);
    return RESULT_OK;
}

uint32_t RecordSetBuffer::erase(const uint16_t* record) { return eraseAt(record); }

// The record must point into this array at the start of a record; the checks cover range and word
// alignment, not whether a record begins there. The array keeps its capacity.
uint32_t RecordSetBuffer::eraseAt(const uint16_t* record)
{
    // Compared as integers, because pointers into unrelated arrays have no defined order in C++.
    const auto address = reinterpret_cast<uintptr_t>(record);
    const auto first = reinterpret_cast<uintptr_t>(m_words.get());
    if (!record || !m_words || address < first || address >= first + size_t(m_used) * 2 || (address - first) % 2)
        return DBA_INVALID_BUFFER;
    const auto index = int32_t((address - first) / 2);
    const uint32_t length = m_words[index];
    if (length > uint32_t(m_used - index))
        return DBA_INVALID_BUFFER;

    const int32_t after = index + int32_t(length);
    if (after < m_used)
        std::memmove(&m_words[index], &m_words[after], size_t(m_used - after) * 2);
    m_used -= int32_t(length);
    markTailChanged(index);
    return RESULT_OK;
}

// Goes through the virtual eraseAt, as erase does, so an override of that method serves all three.
uint32_t RecordSetBuffer::eraseAtIndex(int32_t index)
{
    if (index < 0 || index >= m_used)
        return DBA_INVALID_BUFFER;
    return eraseAt(&m_words[index]);
}

// The first non-zero result from the lister ends the walk and is returned unchanged.
uint32_t RecordSetBuffer::forEach(DataRecordLister& lister)
{
    for (int32_t index = 0; index < m_used;) {
        const uint32_t length = recordLengthAt(index);
        if (length == 0)
            return DBW_INVALID_RECORD_LENGTH;
        if (uint32_t result = lister.listRecord(&m_words[index], m_used, m_words.get()))
            return result;
        index += int32_t(length);
    }
    return RESULT_OK;
}

uint32_t RecordSetBuffer::count(uint32_t& records)
{
    records = 0;
    for (int32_t index = 0; index < m_used; ++records) {
        const uint32_t length = recordLengthAt(index);
        if (length == 0)
            return DBW_INVALID_RECORD_LENGTH;
        index += int32_t(length);
    }
    return RESULT_OK;
}

// Not all or nothing: records appended before a broken length word or a failed append stay. Each
// goes through the virtual append, so a RecordSetTable loads its section first.
uint32_t RecordSetBuffer::appendWords(const uint16_t* words, uint32_t wordCount)
{
    for (uint32_t index = 0; index < wordCount;) {
        const uint32_t length = words[index];
        if (length == 0 || length > wordCount - index)
            return DBW_INVALID_RECORD_LENGTH;
        if (uint32_t result = append(&words[index]))
            return result;
        index += length;
    }
    return RESULT_OK;
}

uint32_t RecordSetBuffer::copyWords(const uint16_t* words, uint32_t wordCount)
{
    if (wordCount > kMaxWords)
        return DBA_NOT_ENOUGH_MEMORY;
    // The whole array is checked before anything is allocated or replaced, which is what keeps the
    // old records on failure.
    for (uint32_t index = 0; index < wordCount;) {
        const uint32_t length = words[index];
        if (length == 0 || length > wordCount - index)
            return DBW_INVALID_RECORD_LENGTH;
        index += length;
    }
    // Rounded up to whole blocks: 300 words get room for 512. Zero words get no array, and adopt
    // then leaves an empty buffer.
    const uint32_t capacity = (wordCount + kWordsPerBlock - 1) / kWordsPerBlock * kWordsPerBlock;
    std::unique_ptr<uint16_t[]> copy;
    if (capacity) {
        copy.reset(new (std::nothrow) uint16_t[capacity]);
        if (!copy)
            return DBA_NOT_ENOUGH_MEMORY;
        std::memcpy(copy.get(), words, size_t(wordCount) * 2);
    }
    adopt(std::move(copy), int32_t(wordCount), capacity);
    return RESULT_OK;
}

int32_t RecordSetBuffer::takeOver(RecordSetBuffer& other)
{
    // Without this check, taking over itself would reset its own counts to 0.
    if (&other == this)
        return m_firstChanged;
    m_words = std::move(other.m_words);
    m_capacity = std::exchange(other.m_capacity, 0);
    m_used = std::exchange(other.m_used, 0);
    // The changed span travels with the words, so edits not yet saved in the other buffer still
    // count as changed here.
    m_firstChanged = std::exchange(other.m_firstChanged, 0);
    m_changedEnd = std::exchange(other.m_changedEnd, kWholeTail);
    return m_firstChanged;
}

void RecordSetBuffer::adopt(std::unique_ptr<uint16_t[]> words, int32_t used, uint32_t capacity)
{
    m_words = std::move(words);
    // A null array forces both counts to 0, whatever the caller passed.
    m_used = m_words ? used : 0;
    m_capacity = m_words ? capacity : 0;
    markAllChanged();
}

// The iterator must belong to this buffer. A loop that erases still calls next() once per record,
// and that call reads the length of the record that moved up.
uint32_t RecordSetBuffer::eraseAt(Iterator& iterator)
{
    if (iterator.m_buffer != this)
        return DBA_INVALID_BUFFER;
    if (uint32_t result = eraseAtIndex(iterator.m_position))
        return result;
    // The next record moved to the iterator's position: next() must stay there.
    iterator.m_length = 0;
    if (iterator.m_position >= m_used)
        iterator.m_position = -1;
    return RESULT_OK;
}

void RecordSetBuffer::clearBuffer()
{
    m_words.reset();
    m_capacity = 0;
    m_used = 0;
    markAllChanged();
}

// An empty buffer gives position -1, the same as end(), so a loop over it never starts.
RecordSetBuffer::Iterator RecordSetBuffer::Iterator::begin(const RecordSetBuffer& buffer)
{
    Iterator it(buffer);
    if (buffer.m_used < 1)
        return it;
    it.m_position = 0;
    it.readLength();
    return it;
}

RecordSetBuffer::Iterator RecordSetBuffer::Iterator::end(const RecordSetBuffer& buffer) { return Iterator(buffer); }

void RecordSetBuffer::Iterator::readLength()
{
    // On a broken length the position stays on that record, so record() still returns its words
    // while length() is 0.
    m_length = m_buffer->recordLengthAt(m_position);
    if (m_length == 0)
        m_error = DBW_INVALID_RECORD_LENGTH;
}

// Moving past the last record sets position -1, which makes the iterator equal to end(). A broken
// length ends the loop the same way, so callers must look at error() afterwards to tell the two
// apart.
void RecordSetBuffer::Iterator::next()
{
    // After a broken length word there is no next record; the error stays for the caller.
    if (m_position < 0 || m_position >= m_buffer->m_used || m_error) {
        m_position = -1;
        m_length = 0;
        return;
    }
    m_position += int32_t(m_length);
    if (m_position >= m_buffer->m_used) {
        m_position = -1;
        m_length = 0;
        return;
    }
    readLength();
}

// Length and error are left out, so an iterator stopped by an error still equals end().
bool RecordSetBuffer::Iterator::differs(const Iterator& other) const
{
    return m_buffer != other.m_buffer || m_position != other.m_position;
}

const uint16_t* RecordSetBuffer::Iterator::record() const
{
    // The position is checked against the current used count, since the buffer may have shrunk
    // after the iterator last moved.
    if (m_position < 0 || m_position >= m_buffer->m_used)
        return nullptr;
    return &m_buffer->m_words[m_position];
}

} // namespace DBWallet
