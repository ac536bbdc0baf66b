#pragma once
#include "walletdb/BlockNode.h"

#include <cstddef>
#include <cstdint>

namespace DBWallet {

// The block cache: nodes in order of use, most recent first. Nodes are freed only by `clear`,
// so a pinned node stays valid memory even when the cache is dropped under it.
class BlockCache {
public:
    static constexpr size_t PREFERRED_NODES = 10;

    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache();

    // The valid node of the key, moved to the front; null on a miss.
    BlockNode* find(uint32_t section, uint32_t index, uint32_t level);
    // The least recently used unpinned, unchanged node that may be reused: an invalid one, or
    // any once the cache holds its preferred number of nodes. Null when a new node should be
    // made. Changed blocks stay until the commit writes them, so that nothing reaches the file
    // before it and a roll back leaves the file as it was.
    BlockNode* reusable() const;
    // A new node at the front, or null when memory is short.
    BlockNode* add();
    void moveToFront(BlockNode* node);
    void invalidate(BlockNode* node);
    void invalidateKey(uint32_t section, uint32_t index, uint32_t level);
    void invalidateAll();
    void invalidateSection(uint32_t section);
    // Frees every node.
    void clear();
    size_t size() const { return m_count; }

    template <class F>
    void forEach(F f)
    {
        for (BlockNode* n = m_newest; n;) {
            BlockNode* next = n->older;
            f(n);
            n = next;
        }
    }

private:
    void unlink(BlockNode* node);
    void linkFront(BlockNode* node);
    void linkBack(BlockNode* node);

    BlockNode* m_newest = nullptr;
    BlockNode* m_oldest = nullptr;
    size_t m_count = 0;
};

} // namespace DBWallet
