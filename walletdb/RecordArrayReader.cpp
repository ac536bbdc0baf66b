/*
 * Turns record numbers into a block and an offset within a section. bind must succeed first, since
 * it supplies the section and record size that count and read divide by; read then checks its
 * range against count before it touches a block.
 */
#include "walletdb/RecordArrayReader.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t RecordArrayReader::bind(uint32_t section)
{
    // Cleared first, so a failed bind leaves the reader unbound rather than on its former section.
    m_bound = false;
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t result = m_file.getSectionEntry(section, entry))
        return result;
    const uint32_t size = getLE16(entry + ENTRY_INFO);
    // A size from 1 to BLOCK_SIZE guarantees at least one record per block, so the divisions below
    // never divide by zero.
    if (entry[ENTRY_TYPE] != SECTION_TYPE || size == 0 || size > BLOCK_SIZE)
        return RAR_SECTION_KIND;
    m_section = section;
    m_recordSize = size;
    m_bound = true;
    return RESULT_OK;
}

uint32_t RecordArrayReader::count(uint32_t& records) const
{
    records = 0;
    if (!m_bound)
        return RAR_NOT_BOUND;
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t result = m_file.getSectionEntry(m_section, entry))
        return result;
    // The entry is read anew on each call. With 100-byte records a block holds 5, so 3 blocks with
    // 2 records in the last give 2 * 5 + 2 = 12.
    const uint32_t blocks = getLE16(entry + ENTRY_BLOCK_COUNT);
    const uint32_t perBlock = BLOCK_SIZE / m_recordSize;
    if (blocks > 0)
        records = (blocks - 1) * perBlock + std::min<uint32_t>(getLE16(entry + ENTRY_INFO2), perBlock);
    return RESULT_OK;
}

uint32_t RecordArrayReader::read(uint32_t index, uint32_t n, void* buffer) const
{
    if (!m_bound)
        return RAR_NOT_BOUND;
    uint32_t records = 0;
    if (uint32_t result = count(records))
        return result;
    // Subtracting instead of adding index + n keeps a huge n from wrapping past the check.
    if (index > records || n > records - index)
        return RAR_RANGE;

    const uint32_t perBlock = BLOCK_SIZE / m_recordSize;
    auto* out = static_cast<uint8_t*>(buffer);
    for (uint32_t i = index; i < index + n;) {
        BlockHolder block(m_file);
        if (uint32_t result = block.get(m_section, i / perBlock))
            return result;
        // The records of this block that are asked for.
        const uint32_t first = i % perBlock;
        // With 5 records per block, index 3 and n 6 take 2 records from block 0, then 4 from block
        // 1.
        const uint32_t take = std::min(perBlock - first, index + n - i);
        std::memcpy(out, block.data() + first * m_recordSize, size_t(take) * m_recordSize);
        out += size_t(take) * m_recordSize;
        i += take;
    }
    return RESULT_OK;
}

} // namespace DBWallet
