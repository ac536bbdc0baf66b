/*
 * Keeps the free-space bitmap in memory, one bit per block, where a set bit means used. Each page
 * holds the current bits and those of the last commit, so a block freed since then can still be
 * recognised as part of the committed state. reset sizes the page list, which must happen before
 * loadPage fills it, and m_inUse follows the number of set current bits throughout.
 */
#include "walletdb/blockfile/FreeSpaceBitmap.h"

#include "walletdb/blockfile/LittleEndian.h"

#include <algorithm>
#include <bit>

namespace DBWallet {

using namespace BlockFileLayout;

namespace {

// Block 70 on the first page is in word 70 / 32 = 2, at bit 70 % 32 = 6.
constexpr uint32_t wordOf(uint32_t block) { return (block % BLOCKS_PER_BITMAP_PAGE) / 32; }
constexpr uint32_t bitOf(uint32_t block) { return 1u << (block % 32); }

} // namespace

void FreeSpaceBitmap::reset(uint32_t pages)
{
    m_pages.assign(pages, Page{});
    m_inUse = 0;
    m_loaded = true;
}

void FreeSpaceBitmap::unload()
{
    m_pages.clear();
    m_pages.shrink_to_fit();
    m_inUse = 0;
    m_loaded = false;
}

void FreeSpaceBitmap::loadPage(uint32_t page, const uint8_t* block)
{
    Page& p = m_pages[page];
    for (uint32_t w = 0; w < BITMAP_WORDS; ++w) {
        // The page's old count is taken off before the new one is added, so loading a page twice
        // does not count it twice.
        m_inUse -= uint32_t(std::popcount(p.bits[w]));
        p.bits[w] = p.committed[w] = getLE32(block + 4 * w);
        m_inUse += uint32_t(std::popcount(p.bits[w]));
    }
}

void FreeSpaceBitmap::storePage(uint32_t page, uint8_t* block) const
{
    const Page& p = m_pages[page];
    for (uint32_t w = 0; w < BITMAP_WORDS; ++w)
        putLE32(block + 4 * w, p.bits[w]);
}

bool FreeSpaceBitmap::isUsed(uint32_t block) const
{
    const uint32_t page = block / BLOCKS_PER_BITMAP_PAGE;
    return page < m_pages.size() && (m_pages[page].bits[wordOf(block)] & bitOf(block));
}

bool FreeSpaceBitmap::wasUsedAtCommit(uint32_t block) const
{
    const uint32_t page = block / BLOCKS_PER_BITMAP_PAGE;
    return page < m_pages.size() && (m_pages[page].committed[wordOf(block)] & bitOf(block));
}

// A block beyond the loaded pages is ignored, and one already marked does not raise the count
// again.
void FreeSpaceBitmap::markUsed(uint32_t block)
{
    if (block / BLOCKS_PER_BITMAP_PAGE >= m_pages.size())
        return;
    Page& p = m_pages[block / BLOCKS_PER_BITMAP_PAGE];
    uint32_t& word = p.bits[wordOf(block)];
    if (!(word & bitOf(block))) {
        word |= bitOf(block);
        ++m_inUse;
    }
    p.changed = true;
}

// Returns true only if the block was marked used, so freeing it twice lowers the count once.
bool FreeSpaceBitmap::markFree(uint32_t block)
{
    if (block / BLOCKS_PER_BITMAP_PAGE >= m_pages.size())
        return false;
    Page& p = m_pages[block / BLOCKS_PER_BITMAP_PAGE];
    uint32_t& word = p.bits[wordOf(block)];
    p.changed = true;
    if (!(word & bitOf(block)))
        return false;
    word &= ~bitOf(block);
    --m_inUse;
    return true;
}

bool FreeSpaceBitmap::findClear(uint32_t from, uint32_t end, uint32_t& block) const
{
    const uint64_t limit = std::min<uint64_t>(end, uint64_t(m_pages.size()) * BLOCKS_PER_BITMAP_PAGE);
    uint64_t c = from;
    while (c < limit) {
        const uint32_t word = m_pages[c / BLOCKS_PER_BITMAP_PAGE].bits[wordOf(uint32_t(c))];
        // Words that are all ones are skipped whole.
        const uint32_t clear = ~word & ~(bitOf(uint32_t(c)) - 1);
        if (clear) {
            // Starting at 70 with bits 3 and 9 of word 2 clear, the mask drops bit 3 as too low,
            // and the result is 64 + 9 = 73. With a limit of 73 or less the search fails, as later
            // bits lie higher still.
            const uint64_t found = (c & ~uint64_t(31)) + uint32_t(std::countr_zero(clear));
            if (found >= limit)
                return false;
            block = uint32_t(found);
            return true;
        }
        c = (c & ~uint64_t(31)) + 32;
    }
    return false;
}

bool FreeSpaceBitmap::anyChanged() const
{
    for (const Page& p : m_pages)
        if (p.changed)
            return true;
    return false;
}

uint64_t FreeSpaceBitmap::freeBlocks() const { return uint64_t(m_pages.size()) * BLOCKS_PER_BITMAP_PAGE - m_inUse; }

uint32_t FreeSpaceBitmap::highestUsed() const
{
    for (size_t page = m_pages.size(); page-- > 0;)
        for (uint32_t w = BITMAP_WORDS; w-- > 0;)
            if (const uint32_t word = m_pages[page].bits[w])
                return uint32_t(page * BLOCKS_PER_BITMAP_PAGE + w * 32 + 31 - uint32_t(std::countl_zero(word)));
    return 0;
}

void FreeSpaceBitmap::commit()
{
    for (Page& p : m_pages)
        p.committed = p.bits;
}

} // namespace DBWallet
