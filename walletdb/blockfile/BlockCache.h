#pragma once
#include "walletdb/blockfile/BlockNode.h"

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace DBWallet {

// The block cache: nodes found by key, in order of use, most recent first. Changed nodes are
// kept apart and never reused: they stay until the commit writes them, so nothing reaches the
// file before it and a roll back leaves the file as it was. Nodes are freed only by `trim` and
// `clear`, never while pinned, so a pinned node stays valid memory even when the cache is
// dropped under it.
class BlockCache {
public:
    static constexpr size_t PREFERRED_NODES = 10;

    BlockCache() = default;
    BlockCache(const BlockCache&) = delete;
    BlockCache& operator=(const BlockCache&) = delete;
    ~BlockCache();

    // The valid node of the key, moved to the front; null on a miss.
    BlockNode* find(uint32_t section, uint32_t index, uint32_t level);
    // The least recently used unpinned, unchanged node that may be reused, made invalid and
    // moved to the front: an invalid one, or any once the cache holds its preferred number of
    // nodes. Null when a new node should be made.
    BlockNode* reuse();
    // A new invalid node at the front, or null when memory is short.
    BlockNode* add();
    // The node's key is set and its buffer filled: it becomes valid and findable.
    void publish(BlockNode* node);
    void markChanged(BlockNode* node);
    void markWritten(BlockNode* node);
    void invalidate(BlockNode* node);
    void invalidateKey(uint32_t section, uint32_t index, uint32_t level);
    void invalidateSection(uint32_t section);
    void invalidateAll();
    // Frees unpinned, unchanged nodes beyond the preferred number, the least recently used first.
    void trim();
    // Frees every node.
    void clear();
    size_t size() const { return m_count; }
    std::vector<BlockNode*> changedNodes() const;

    template <class F>
    void forEach(F f)
    {
        for (List* list : {&m_clean, &m_changed})
            for (BlockNode* n = list->newest; n;) {
                BlockNode* next = n->older;
                f(n);
                n = next;
            }
    }

private:
    struct List {
        BlockNode* newest = nullptr;
        BlockNode* oldest = nullptr;
        void unlink(BlockNode* node);
        void linkFront(BlockNode* node);
        void linkBack(BlockNode* node);
    };
    static uint64_t key(uint32_t section, uint32_t index, uint32_t level)
    {
        return (uint64_t(section) << 34) | (uint64_t(level & 3) << 32) | index;
    }
    List& listOf(const BlockNode* node) { return node->changed ? m_changed : m_clean; }
    void unindex(BlockNode* node);

    List m_clean;
    List m_changed;
    std::unordered_map<uint64_t, BlockNode*> m_index;
    size_t m_count = 0;
};

} // namespace DBWallet
