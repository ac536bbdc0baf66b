/*
 * Maps a byte position onto the numbered blocks of one section. open or create binds the stream,
 * then read and write split each request at block borders and move the shared position. The length
 * comes from the directory entry and is written back there when a write passes it.
 */
#include "walletdb/blockfile/SectionStream.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t SectionStream::open(uint32_t section)
{
    close();
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t result = m_file.getSectionEntry(section, entry))
        return result;
    if (entry[ENTRY_TYPE] == TYPE_FREE)
        return DBS_TABLE_DOES_NOT_EXIST;

    // For example, 3 blocks with unit size 4 and 10 units in the last give 2 x 512 + 40 = 1064
    // bytes. The last block's share is capped at 512, and 0 blocks are handled apart because
    // blocks - 1 would wrap.
    const uint32_t blocks = getLE16(entry + ENTRY_BLOCK_COUNT);
    // A unit size of 0 cannot describe anything: take bytes.
    m_unitSize = std::max<uint32_t>(getLE16(entry + ENTRY_INFO), 1);
    const uint32_t lastBytes = std::min<uint32_t>(getLE16(entry + ENTRY_INFO2) * m_unitSize, BLOCK_SIZE);
    m_length = blocks == 0 ? 0 : int64_t(blocks - 1) * BLOCK_SIZE + lastBytes;
    m_section = section;
    m_bound = true;
    return RESULT_OK;
}

uint32_t SectionStream::create(uint32_t& section)
{
    close();
    section = 0;
    if (uint32_t result = m_file.createSection(section, SECTION_TYPE, 0))
        return result;
    if (uint32_t result = m_file.setSectionInfo(section, 1))
        return result;
    m_section = section;
    m_unitSize = 1;
    m_bound = true;
    return RESULT_OK;
}

// Reaching the length is no error: from position 500 of 550 bytes, a request for 100 copies 12,
// then 38, and succeeds with done at 50. After a failure, done still counts the bytes already
// copied.
uint32_t SectionStream::read(void* buffer, uint32_t count, uint32_t& done)
{
    done = 0;
    if (!m_bound)
        return DBS_TABLE_NOT_OPEN;
    auto* out = static_cast<uint8_t*>(buffer);
    while (done < count && m_position < m_length) {
        const auto index = uint32_t(m_position / BLOCK_SIZE);
        const auto offset = uint32_t(m_position % BLOCK_SIZE);
        const auto n = uint32_t(std::min<int64_t>({BLOCK_SIZE - offset, count - done, m_length - m_position}));
        BlockHolder block(m_file);
        if (uint32_t result = block.get(m_section, index))
            return result;
        std::memcpy(out + done, block.data() + offset, n);
        done += n;
        m_position += n;
    }
    return RESULT_OK;
}

// A failure midway leaves the position after the blocks already written, but the length and the
// directory entry unchanged.
uint32_t SectionStream::write(const void* data, uint32_t count)
{
    if (!m_bound)
        return DBS_TABLE_NOT_OPEN;
    const auto* in = static_cast<const uint8_t*>(data);
    for (uint32_t written = 0; written < count;) {
        const auto index = uint32_t(m_position / BLOCK_SIZE);
        const auto offset = uint32_t(m_position % BLOCK_SIZE);
        const uint32_t n = std::min(BLOCK_SIZE - offset, count - written);
        BlockHolder block(m_file);
        if (uint32_t result = block.get(m_section, index))
            return result;
        if (uint32_t result = block.write())
            return result;
        std::memcpy(block.data() + offset, in + written, n);
        written += n;
        m_position += n;
    }
    if (m_position > m_length) {
        m_length = m_position;
        // Subtracting 1 first makes a full last block count 512 instead of 0. Units are rounded
        // up: 10 bytes in units of 4 are stored as 3, so the section reopens with a length of 12.
        const int64_t lastBytes = m_length - (m_length - 1) / BLOCK_SIZE * BLOCK_SIZE;
        const auto units = uint16_t((lastBytes + m_unitSize - 1) / m_unitSize);
        if (uint32_t result = m_file.setSectionInfo2(m_section, units))
            return result;
    }
    return RESULT_OK;
}

void SectionStream::close()
{
    m_section = 0;
    m_position = 0;
    m_length = 0;
    m_unitSize = 1;
    m_bound = false;
}

} // namespace DBWallet
