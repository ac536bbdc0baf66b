#pragma once
#include "walletdb/blockfile/BlockFileLayout.h"

#include <array>
#include <cstdint>
#include <vector>

namespace DBWallet {

// The free-space bitmap in memory: one bit per block, set when the block is in use, in pages
// of 4096 blocks. Each page keeps its working bits and the bits it had at the last commit, so
// that blocks of the committed state are never handed out again before the next commit.
class FreeSpaceBitmap {
public:
    // Empty pages, all blocks free.
    void reset(uint32_t pages);
    void unload();
    bool loaded() const { return m_loaded; }
    [[nodiscard]] uint32_t pageCount() const { return uint32_t(m_pages.size()); }

    // Takes a page from its stored block (working and committed bits alike).
    void loadPage(uint32_t page, const uint8_t* block);
    void storePage(uint32_t page, uint8_t* block) const;

    // Blocks beyond the last page are never in use and cannot be marked.
    bool isUsed(uint32_t block) const;
    bool wasUsedAtCommit(uint32_t block) const;
    void markUsed(uint32_t block);
    // Whether the block was in use.
    bool markFree(uint32_t block);

    // The first block at or after `from` and below `end` whose working bit is clear.
    bool findClear(uint32_t from, uint32_t end, uint32_t& block) const;

    bool isChanged(uint32_t page) const { return m_pages[page].changed; }
    void clearChanged(uint32_t page) { m_pages[page].changed = false; }
    bool anyChanged() const;
    [[nodiscard]] uint32_t blocksInUse() const { return m_inUse; }
    // Clear bits of the working pages.
    uint64_t freeBlocks() const;
    // The highest block in use; 0 when none is.
    [[nodiscard]] uint32_t highestUsed() const;

    // The working bits become the committed ones.
    void commit();

private:
    struct Page {
        std::array<uint32_t, BlockFileLayout::BITMAP_WORDS> bits{};
        std::array<uint32_t, BlockFileLayout::BITMAP_WORDS> committed{};
        bool changed = false;
    };

    std::vector<Page> m_pages;
    uint32_t m_inUse = 0;
    bool m_loaded = false;
};

} // namespace DBWallet
