/*
 * Hands out and takes back block numbers for the copy-on-write scheme. The bitmap is loaded on
 * first need, from its own section or, for an older format, by walking the directory;
 * allocateBlock and freeBlock then work on the copy in memory. For a commit, writeBitmapPages puts
 * the changed pages into cached blocks, so writeChangedBlocks has to run after it. The bitmap's
 * section is copy-on-write too, so storing the bitmap allocates from the bitmap being stored.
 */
#include "walletdb/blockfile/DBAccess.h"

#include "walletdb/blockfile/BlockAccessor.h"
#include "walletdb/blockfile/LittleEndian.h"
#include "walletdb/blockfile/ResultCodes.h"

#include <algorithm>
#include <cstring>

namespace DBWallet {

using namespace BlockFileLayout;

uint32_t DBAccess::loadBitmap()
{
    if (m_bitmap.loaded())
        return RESULT_OK;
    if (!m_stream)
        return DBA_DATABASE_NOT_OPEN;
    const uint32_t pages = m_accessor->limits.bitmapPages;
    m_bitmap.reset(pages);
    m_cursor = 0;
    m_lowestFreed = 0;
    if (m_accessFormat < 2)
        return rebuildBitmap();
    uint32_t code = RESULT_OK;
    uint32_t stored = 0;
    {
        BlockHolder directory(*this);
        uint8_t* entry = nullptr;
        code = readEntry(SECTION_BITMAP, directory.target(), entry);
        if (!code)
            stored = std::min(m_accessor->getEntryBlockCount(entry), pages);
    }
    uint8_t buffer[BLOCK_SIZE];
    for (uint32_t page = 0; !code && page < stored; ++page) {
        uint32_t pointer = 0;
        code = findPointer(SECTION_BITMAP, page, 0, pointer);
        if (!code && (pointer & mask())) {
            code = readRaw(pointer & mask(), buffer);
            if (!code)
                m_bitmap.loadPage(page, buffer);
        }
    }
    // A half-filled bitmap would show used blocks as free; unloading it makes the next call start
    // over.
    if (code)
        m_bitmap.unload();
    return code;
}

uint32_t DBAccess::rebuildBitmap()
{
    // An older file keeps no bitmap: every block its sections use is found through the
    // directory, and the bitmap section starts afresh.
    m_bitmap.markUsed(0);
    uint32_t code = forEachSection([&](uint32_t section, const uint8_t* entry) -> uint32_t {
        if (section == SECTION_BITMAP)
            return RESULT_OK;
        const uint32_t blocks = m_accessor->getEntryBlockCount(entry);
        for (uint32_t index = 0; index < blocks; ++index) {
            uint32_t pointer = 0;
            if (const uint32_t failed = findPointer(section, index, 0, pointer))
                return failed;
            m_bitmap.markUsed(pointer & mask());
        }
        // Above depth 0 the slots point to index blocks, which the walk over data blocks did not
        // mark; at depth 0 they are the data blocks themselves.
        if (entry[ENTRY_DEPTH] > 0)
            for (uint32_t slot = 0; slot < m_accessor->limits.entrySlots; ++slot)
                m_bitmap.markUsed(m_accessor->getSlot(entry, slot) & mask());
        return RESULT_OK;
    });
    // They all belong to the committed state.
    m_bitmap.commit();
    BlockHolder directory(*this);
    uint8_t* entry = nullptr;
    // This moves a directory block and so allocates from the bitmap just built. It has to come
    // after all marking, or the new block could land on one in use.
    if (!code)
        code = changeEntry(SECTION_BITMAP, directory.target(), entry);
    if (code) {
        m_bitmap.unload();
        return code;
    }
    std::memset(entry, 0, ENTRY_SIZE);
    entry[ENTRY_TYPE] = TYPE_BITMAP;
    m_accessFormat = 2;
    putLE16(m_working + HEADER_ACCESS_FORMAT, uint16_t(m_accessFormat));
    m_headerDirty = true;
    return RESULT_OK;
}

uint32_t DBAccess::allocateBlock(uint32_t& number)
{
    if (const uint32_t code = loadBitmap())
        return code;
    const uint32_t count = m_accessor->getBlockCount(m_working);
    // Candidates go up to the block count itself (the next block of the file); block 0 is
    // the header whatever the bitmap says.
    const uint32_t end = uint32_t(std::min<uint64_t>(uint64_t(count) + 1, m_accessor->limits.blocks));
    const uint32_t start = std::max<uint32_t>(m_cursor, 1);
    // From the cursor to the end, then from the start up to the cursor.
    const uint32_t ranges[2][2] = {{start, end}, {1, std::min(start, end)}};
    // With a block count of 10 and the cursor at 7, the ranges are 7 to 10 and then 1 to 6; taking
    // block 10 lengthens the file.
    for (const auto& range : ranges) {
        uint32_t candidate = range[0];
        while (candidate < range[1] && m_bitmap.findClear(candidate, range[1], candidate)) {
            if (m_bitmap.wasUsedAtCommit(candidate)) {
                // Freed in this transaction: the committed state still uses it.
                if (m_lowestFreed == 0 || candidate < m_lowestFreed)
                    m_lowestFreed = candidate;
                ++candidate;
                continue;
            }
            m_bitmap.markUsed(candidate);
            if (candidate >= count) {
                m_accessor->setBlockCount(m_working, candidate + 1);
                m_headerDirty = true;
            }
            // Starting the next search behind this block tends to give adjacent numbers, which
            // writeChangedBlocks can join into one write.
            m_cursor = candidate + 1;
            number = candidate;
            return RESULT_OK;
        }
    }
    return DBA_NO_MORE_SPACE;
}

// Takes a pointer with or without its flag; 0, a block never made, is accepted and ignored. A
// block allocated since the last commit can be handed out again at once, while one the committed
// state uses is passed over by allocateBlock.
uint32_t DBAccess::freeBlock(uint32_t number)
{
    if (const uint32_t code = loadBitmap())
        return code;
    number &= mask();
    if (number == 0)
        return RESULT_OK;
    if (number / BLOCKS_PER_BITMAP_PAGE >= m_bitmap.pageCount())
        return DBA_INVALID_BLOCK;
    if (m_lowestFreed == 0 || number < m_lowestFreed)
        m_lowestFreed = number;
    m_bitmap.markFree(number);
    return RESULT_OK;
}

uint32_t DBAccess::writeBitmapPages()
{
    // Moving a block also moves the blocks that point to it, up to the directory's root, so a root
    // without the flag means that no block moved.
    if (!isNew(m_accessor->getRoot(m_working)))
        return RESULT_OK;
    if (const uint32_t code = loadBitmap())
        return code;
    // Moving a page allocates and frees blocks, which may change pages again.
    for (bool again = true; again;) {
        again = false;
        for (uint32_t page = 0; page < m_bitmap.pageCount(); ++page) {
            if (!m_bitmap.isChanged(page))
                continue;
            again = true;
            // Cleared before the write, which may mark this very page again; clearing afterwards
            // would lose that change. The loop ends because a page's block moves only once per
            // transaction.
            m_bitmap.clearChanged(page);
            BlockHolder block(*this);
            if (const uint32_t code = getBlockAt(SECTION_BITMAP, page, 0, block.target()))
                return code;
            if (const uint32_t code = block.write())
                return code;
            m_bitmap.storePage(page, block.data());
        }
    }
    return RESULT_OK;
}

} // namespace DBWallet
