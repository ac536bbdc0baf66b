#include "walletdb/RecordSetTable.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <new>

namespace DBWallet {

using namespace BlockFileLayout;

void RecordSetTable::attachSection(uint32_t section)
{
    reset();
    m_section = uint16_t(section);
}

uint32_t RecordSetTable::append(const uint16_t* record)
{
    if (uint32_t result = load())
        return result;
    return RecordSetBuffer::append(record);
}

uint32_t RecordSetTable::forEach(DataRecordLister& lister)
{
    if (uint32_t result = load())
        return result;
    return RecordSetBuffer::forEach(lister);
}

uint32_t RecordSetTable::count(uint32_t& records)
{
    records = 0;
    if (uint32_t result = load())
        return result;
    return RecordSetBuffer::count(records);
}

void RecordSetTable::replaceRecords(RecordSetBuffer& other)
{
    takeOver(other);
    m_loaded = true;
}

void RecordSetTable::adoptRecords(std::unique_ptr<uint16_t[]> words, int32_t used, uint32_t capacity)
{
    adopt(std::move(words), used, capacity);
    m_loaded = true;
}

void RecordSetTable::reset()
{
    clearBuffer();
    m_loaded = false;
}

void RecordSetTable::complement(uint16_t* words, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
        words[i] = uint16_t(~words[i]);
}

uint32_t RecordSetTable::load()
{
    if (m_loaded)
        return RESULT_OK;
    reset();
    // Sections 0 and 1 are the directory and the bitmap, never records.
    if (m_section <= SECTION_BITMAP)
        return DBA_SECTION_NUMBER;
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t result = m_file.getSectionEntry(m_section, entry))
        return result;
    const uint32_t blocks = getLE16(entry + ENTRY_BLOCK_COUNT);
    const uint32_t lastWords = getLE16(entry + ENTRY_INFO2);
    if (blocks > 0) {
        // A last block with no words, or more than a block holds, is a damaged entry.
        if (lastWords == 0 || lastWords > kWordsPerBlock)
            return DBW_INVALID_RECORD_LENGTH;
        const uint32_t capacity = blocks * kWordsPerBlock;
        // Every word is read from the file: no need to zero the array first.
        std::unique_ptr<uint16_t[]> words(new (std::nothrow) uint16_t[capacity]);
        if (!words)
            return DBA_NOT_ENOUGH_MEMORY;
        auto* bytes = reinterpret_cast<uint8_t*>(words.get());
        if (uint32_t result = m_file.readSectionBlocks(m_section, 0, blocks, bytes))
            return result;
        // The stored words are little-endian: turned into numbers in place.
        for (uint32_t i = 0; i < capacity; ++i)
            words[i] = getLE16(bytes + 2 * i);
        adopt(std::move(words), int32_t((blocks - 1) * kWordsPerBlock + lastWords), capacity);
        if (uint32_t result = decodeAfterLoad()) {
            reset();
            return result;
        }
    }
    m_loaded = true;
    markSaved();
    return RESULT_OK;
}

uint32_t RecordSetTable::decodeAfterLoad()
{
    complement(mutableWords(), uint32_t(used()));
    return RESULT_OK;
}

void RecordSetTable::encodeBlock(const uint16_t* words, uint16_t* stored, uint32_t count)
{
    std::copy(words, words + count, stored);
    complement(stored, count);
}

uint32_t RecordSetTable::save()
{
    if (m_readOnly)
        return DBA_ERR_NOT_WRITE_ENABLED;
    if (!needsSave())
        return RESULT_OK;
    return saveWords();
}

uint32_t RecordSetTable::saveWords()
{
    const auto usedWords = uint32_t(used());
    // A record replaced by one of the same length leaves the blocks after it as they are.
    const uint32_t changedWords = std::min(usedWords, uint32_t(changedEnd()));
    for (uint32_t b = uint32_t(firstChanged()) / kWordsPerBlock; b * kWordsPerBlock < changedWords; ++b) {
        // Words past the records are stored as zeros, so erased records leave nothing behind.
        uint16_t plain[kWordsPerBlock] = {};
        const uint32_t inBlock = std::min(kWordsPerBlock, usedWords - b * kWordsPerBlock);
        std::copy(words() + b * kWordsPerBlock, words() + b * kWordsPerBlock + inBlock, plain);
        uint16_t stored[kWordsPerBlock];
        encodeBlock(plain, stored, kWordsPerBlock);

        // Each block is written whole: what it held is not read.
        BlockHolder block(m_file);
        if (uint32_t result = block.overwrite(m_section, b))
            return result;
        for (uint32_t i = 0; i < kWordsPerBlock; ++i)
            putLE16(block.data() + 2 * i, stored[i]);
    }

    const uint32_t blocksInUse = (usedWords + kWordsPerBlock - 1) / kWordsPerBlock;
    const uint32_t lastWords = blocksInUse == 0 ? 0 : usedWords - (blocksInUse - 1) * kWordsPerBlock;
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t result = m_file.getSectionEntry(m_section, entry))
        return result;
    if (getLE16(entry + ENTRY_BLOCK_COUNT) > blocksInUse)
        if (uint32_t result = m_file.truncateSection(m_section, blocksInUse))
            return result;
    if (getLE16(entry + ENTRY_INFO2) != lastWords)
        if (uint32_t result = m_file.setSectionInfo2(m_section, uint16_t(lastWords)))
            return result;
    markSaved();
    return RESULT_OK;
}

} // namespace DBWallet
