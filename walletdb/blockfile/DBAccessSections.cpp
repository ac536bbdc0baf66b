/*
 * Creates, deletes and truncates sections and edits the info words in their directory entries. The
 * entry is reached through a BlockHolder on its directory block, and a change goes into the
 * current transaction, to be kept by commit or dropped by rollback. Deletion builds on truncation:
 * truncateSection clears the pointers to data blocks, freeIndexTree then frees the index blocks
 * above them, and the entry is cleared last because its slots and depth guide that walk.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

namespace {

// Sections 0 and 1 (the directory and the bitmap) belong to the block file itself.
constexpr uint32_t FIRST_RECORD_SECTION = 2;

} // namespace

uint32_t DBAccess::createSection(uint32_t& number, uint8_t type, uint8_t flags)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    // Number 0 asks for the first free record section. The choice is passed back through number,
    // even if a later step fails.
    if (number == 0) {
        for (uint32_t candidate = FIRST_RECORD_SECTION; candidate < m_accessor->limits.sections; ++candidate) {
            BlockHolder directory(*this);
            uint8_t* entry = nullptr;
            if (const uint32_t code = readEntry(candidate, directory.target(), entry))
                return code;
            if (entry[ENTRY_TYPE] == TYPE_FREE) {
                number = candidate;
                break;
            }
        }
        if (number == 0)
            return DBA_NO_SXN_NUMBERS_FREE;
    }
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = readEntry(number, directory.target(), entry))
        return code;
    if (entry[ENTRY_TYPE] != TYPE_FREE)
        return DBA_SXN_NUMBER_IN_USE;
    // The directory block is claimed for writing before the entry changes, so a failure here
    // leaves the entry as it was.
    if (const uint32_t code = directory.write())
        return code;
    std::memset(entry, 0, ENTRY_SIZE);
    entry[ENTRY_TYPE] = type;
    entry[ENTRY_FLAGS] = flags;
    return RESULT_OK;
}

uint32_t DBAccess::deleteSection(uint32_t number)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    if (number < FIRST_RECORD_SECTION || number >= m_accessor->limits.sections)
        return DBA_SECTION_NUMBER;
    {
        // This holder ends with its scope, before truncateSection opens its own on the directory.
        // Deleting a section that is already free succeeds without a change.
        BlockHolder directory(*this);
        uint8_t* entry = nullptr;
        if (const uint32_t code = readEntry(number, directory.target(), entry))
            return code;
        if (entry[ENTRY_TYPE] == TYPE_FREE)
            return RESULT_OK;
    }
    if (const uint32_t code = truncateSection(number, 0))
        return code;
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = changeEntry(number, directory.target(), entry))
        return code;
    const uint32_t depth = entry[ENTRY_DEPTH];
    // At depth 0 the slots point straight at data blocks, which the truncation has dealt with, so
    // only deeper sections have index trees to free.
    for (uint32_t slot = 0; depth > 0 && slot < m_accessor->limits.entrySlots; ++slot) {
        if (m_accessor->getSlot(entry, slot) & mask()) {
            if (const uint32_t code = freeIndexTree(number, slot, depth))
                return code;
        }
    }
    // A free entry keeps no pointers to blocks it no longer owns.
    std::memset(entry, 0, ENTRY_SIZE);
    m_cache.invalidateSection(number);
    return RESULT_OK;
}

// Frees the index blocks of one tree from the bottom up, reading the child pointers from a block
// before freeing it. The recursion ends at level 1, whose pointers lead to data blocks and are
// left to truncateSection. The caller must have checked that the pointer to this block is not
// zero.
uint32_t DBAccess::freeIndexTree(uint32_t section, uint32_t index, uint32_t level)
{
    BlockHolder block(*this);
    if (const uint32_t code = getBlockAt(section, index, level, block.target()))
        return code;
    if (level > 1) {
        const uint32_t perBlock = m_accessor->limits.indexPointers;
        for (uint32_t i = 0; i < perBlock; ++i) {
            if (m_accessor->getIndexPointer(block.data(), i) & mask()) {
                if (const uint32_t code = freeIndexTree(section, index * perBlock + i, level - 1))
                    return code;
            }
        }
    }
    return freeBlock(block.node()->number & mask());
}

uint32_t DBAccess::truncateSection(uint32_t number, uint32_t blockCount)
{
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    if (number < FIRST_RECORD_SECTION || number >= m_accessor->limits.sections)
        return DBA_SECTION_NUMBER;
    uint32_t count = 0;
    if (const uint32_t code = readEntryBlockCount(number, count))
        return code;
    // Cutting a section from 10 blocks to 7 visits indexes 7, 8 and 9. An index with a zero
    // pointer has no block behind it and is skipped.
    for (uint32_t index = blockCount; index < count; ++index) {
        uint32_t pointer = 0;
        if (const uint32_t code = findPointer(number, index, 0, pointer))
            return code;
        if (pointer & mask()) {
            if (const uint32_t code = setPointer(number, index, 0, 0, true))
                return code;
        }
    }
    // Cached data blocks past the new end are dropped too, or the cache would still hold content
    // for indexes whose pointers are gone. Index blocks stay, as they may also serve the blocks
    // that remain.
    m_cache.forEach([&](BlockNode* node) {
        if (node->valid && node->section == number && node->level == 0 && node->index >= blockCount)
            m_cache.invalidate(node);
    });
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = changeEntry(number, directory.target(), entry))
        return code;
    m_accessor->setEntryBlockCount(entry, blockCount);
    markSectionChanged(entry);
    return RESULT_OK;
}

uint32_t DBAccess::setSectionInfo(uint32_t number, uint16_t value) { return setEntryWord(number, ENTRY_INFO, value); }

uint32_t DBAccess::setSectionInfo2(uint32_t number, uint16_t value) { return setEntryWord(number, ENTRY_INFO2, value); }

// Serves both info words: offset selects the 16-bit field within the entry, which is stored in
// little-endian order.
uint32_t DBAccess::setEntryWord(uint32_t number, uint32_t offset, uint16_t value)
{
    if (!m_writeEnabled)
        return DBA_ERR_NOT_WRITE_ENABLED;
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = changeEntry(number, directory.target(), entry))
        return code;
    putLE16(entry + offset, value);
    markSectionChanged(entry);
    return RESULT_OK;
}

uint32_t DBAccess::getSectionEntry(uint32_t number, uint8_t copy[ENTRY_SIZE])
{
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = readEntry(number, directory.target(), entry))
        return code;
    std::memcpy(copy, entry, ENTRY_SIZE);
    // If the directory block has not been rewritten in this transaction, the mark is left over
    // from an earlier one. It is removed from the caller's copy only, so reading an entry does not
    // change the block.
    if (!isNew(directory.node()->number))
        putLE16(copy + ENTRY_CHANGE_COUNTER, getLE16(copy + ENTRY_CHANGE_COUNTER) & ~CHANGED_IN_TRANSACTION);
    return RESULT_OK;
}

} // namespace DBWallet
