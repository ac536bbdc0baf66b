/*
 * Reads or replaces a section as one run of bytes. Reading goes through a SectionStream, while
 * replacing works block by block on the file so that it can compare before it writes. Neither
 * function begins or ends a transaction, and a failed replacement leaves the blocks before the
 * failure already changed.
 */
#include "walletdb/blockfile/SectionContent.h"

#include "walletdb/blockfile/BlockFileLayout.h"
#include "walletdb/blockfile/DBAccess.h"
#include "walletdb/blockfile/ResultCodes.h"
#include "walletdb/blockfile/SectionStream.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t readSectionContent(DBAccess& file, uint32_t section, ByteBuffer& content)
{
    SectionStream stream(file);
    if (uint32_t code = stream.open(section))
        return code;
    if (stream.length() > int64_t(UINT32_MAX))
        return DBA_NOT_ENOUGH_MEMORY;
    const auto length = uint32_t(stream.length());
    ByteBuffer bytes(length);
    // An empty buffer means a failed allocation only when bytes were asked for; an empty section
    // is valid.
    if (length && bytes.empty())
        return DBA_NOT_ENOUGH_MEMORY;
    uint32_t done = 0;
    if (uint32_t code = stream.read(bytes.data(), length, done))
        return code;
    if (done != length)
        return DBA_FILE_READ;
    content = std::move(bytes);
    return RESULT_OK;
}

uint32_t replaceSectionContent(DBAccess& file, uint32_t section, const uint8_t* bytes, uint32_t length)
{
    uint8_t entry[ENTRY_SIZE];
    if (uint32_t code = file.getSectionEntry(section, entry))
        return code;
    if (entry[ENTRY_TYPE] == TYPE_FREE)
        return DBS_TABLE_DOES_NOT_EXIST;
    // Taken before the loop, because it must tell the blocks the section had from those added
    // here.
    const uint32_t oldBlocks = getLE16(entry + ENTRY_BLOCK_COUNT);
    const uint32_t blocks = (length + BLOCK_SIZE - 1) / BLOCK_SIZE;

    for (uint32_t b = 0; b < blocks; ++b) {
        uint8_t wanted[BLOCK_SIZE] = {};
        // For 1000 bytes there are 2 blocks; block 1 takes 1000 - 512 = 488 bytes and the rest
        // stays zero, so no old bytes remain behind the new end.
        const uint32_t inBlock = std::min(BLOCK_SIZE, length - b * BLOCK_SIZE);
        std::memcpy(wanted, bytes + size_t(b) * BLOCK_SIZE, inBlock);
        BlockHolder block(file);
        if (uint32_t code = block.get(section, b))
            return code;
        // An unchanged block is not moved, so a save writes only what changed.
        if (b < oldBlocks && std::memcmp(block.data(), wanted, BLOCK_SIZE) == 0)
            continue;
        if (uint32_t code = block.write())
            return code;
        std::memcpy(block.data(), wanted, BLOCK_SIZE);
    }
    if (oldBlocks > blocks)
        if (uint32_t code = file.truncateSection(section, blocks))
            return code;
    // The count below is in bytes, and SectionStream::open multiplies it by this unit size.
    if (getLE16(entry + ENTRY_INFO) != 1)
        if (uint32_t code = file.setSectionInfo(section, 1))
            return code;
    // A full last block counts 512, not 0: 1024 bytes give 1024 - 512.
    const uint32_t lastBytes = blocks ? length - (blocks - 1) * BLOCK_SIZE : 0;
    if (getLE16(entry + ENTRY_INFO2) != lastBytes)
        if (uint32_t code = file.setSectionInfo2(section, uint16_t(lastBytes)))
            return code;
    return RESULT_OK;
}

} // namespace DBWallet
