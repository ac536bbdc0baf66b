/*
 * Walks the section directory and answers questions about space: free section numbers, free bytes,
 * directory capacity and integrity. forEachSection is the shared walk on which compaction also
 * relies, while the counting methods read the directory or the loaded bitmap themselves. The
 * figures follow the working state, except for the integrity check, which starts from the
 * committed header.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/IntegrityWalk.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

// Visits the used sections in ascending order and stops at the first non-zero code, which it
// returns. The visitor gets a copy taken after the holder has ended, so it may rewrite directory
// blocks; the copy does not follow such changes.
uint32_t DBAccess::forEachSection(const std::function<uint32_t(uint32_t, const uint8_t*)>& visit)
{
    uint32_t directoryBlocks = 0;
    if (const uint32_t code = readEntryBlockCount(SECTION_DIRECTORY, directoryBlocks))
        return code;
    const uint32_t sections = std::min(directoryBlocks * ENTRIES_PER_BLOCK, m_accessor->limits.sections);
    for (uint32_t section = 0; section < sections; ++section) {
        uint8_t copy[ENTRY_SIZE];
        {
            BlockHolder directory(*this);
            uint8_t* entry = nullptr;
            if (const uint32_t code = readEntry(section, directory.target(), entry))
                return code;
            std::memcpy(copy, entry, ENTRY_SIZE);
        }
        if (copy[ENTRY_TYPE] != TYPE_FREE) {
            if (const uint32_t code = visit(section, copy))
                return code;
        }
    }
    return RESULT_OK;
}

uint32_t DBAccess::countAvailableSections(uint32_t& count)
{
    count = 0;
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    uint32_t directoryBlocks = 0;
    if (const uint32_t code = readEntryBlockCount(SECTION_DIRECTORY, directoryBlocks))
        return code;
    const uint32_t limit = m_accessor->limits.sections;
    const uint32_t listed = std::min(directoryBlocks * ENTRIES_PER_BLOCK, limit);
    for (uint32_t section = SECTION_BITMAP + 1; section < listed; ++section) {
        BlockHolder directory(*this);
        uint8_t* entry = nullptr;
        if (const uint32_t code = readEntry(section, directory.target(), entry))
            return code;
        count += entry[ENTRY_TYPE] == TYPE_FREE;
    }
    // Numbers the directory does not reach yet are free as well. With a limit of 1000, 32 listed
    // and 20 of those free, the result is 20 + 968 = 988.
    count += limit - listed;
    return RESULT_OK;
}

uint32_t DBAccess::getFreeSpace(uint64_t& bytes)
{
    bytes = 0;
    if (const uint32_t code = loadBitmap())
        return code;
    // Counts every clear bit in the loaded bitmap pages, whether or not the file already extends
    // to that block.
    bytes = m_bitmap.freeBlocks() * BLOCK_SIZE;
    return RESULT_OK;
}

uint32_t DBAccess::getDirectoryCapacity(uint32_t& capacity)
{
    capacity = 0;
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    if (const uint32_t code = readEntry(SECTION_DIRECTORY, directory.target(), entry))
        return code;
    // The directory's info word is its entry size; a damaged one of 0 counts as the usual size.
    const uint32_t entrySize = getLE16(entry + ENTRY_INFO);
    // The inner division rounds down first, so a partial entry at the end of a block is not
    // counted.
    capacity = m_accessor->getEntryBlockCount(entry) * (BLOCK_SIZE / (entrySize ? entrySize : ENTRY_SIZE));
    return RESULT_OK;
}

// Damage found by the walk goes into report and not into the return code, so callers must look at
// both. The accessor is chosen from the committed header's format, since the working header may
// differ from it.
uint32_t DBAccess::checkIntegrity(IntegrityReport& report)
{
    report = IntegrityReport{};
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    const uint32_t format = getLE16(m_committed + HEADER_ACCESS_FORMAT);
    const int64_t size = m_stream->getSize();
    IntegrityWalk walk(BlockAccessor::forFormat(format),
                       [this](uint32_t number, uint8_t* buffer) { return readRaw(number, buffer) == RESULT_OK; });
    walk.run(m_committed, size > 0 ? uint64_t(size) : 0, format >= 2, report);
    return RESULT_OK;
}

} // namespace DBWallet
