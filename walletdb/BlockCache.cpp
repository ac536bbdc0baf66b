/*
 * Keeps cached blocks in a doubly linked list ordered from newest to oldest use, and owns the
 * nodes in it. A lookup moves its hit to the front, so the search for a node to reuse starts at
 * the back, where invalidated nodes are also put. Lookups are linear walks, and clear is what
 * frees nodes.
 */
#include "walletdb/BlockCache.h"

#include <new>

namespace DBWallet {

BlockCache::~BlockCache() { clear(); }

BlockNode* BlockCache::find(uint32_t section, uint32_t index, uint32_t level)
{
    for (BlockNode* n = m_newest; n; n = n->older) {
        if (n->valid && n->section == section && n->index == index && n->level == level) {
            // Relinking during the walk is fine because the walk ends here.
            moveToFront(n);
            return n;
        }
    }
    return nullptr;
}

// Pinned or changed nodes are passed over. An invalid node can be taken at any time, a valid one
// only once the count has reached PREFERRED_NODES. Null means no node qualifies; add does not
// check the count, so the cache can grow past that number.
BlockNode* BlockCache::reusable() const
{
    const bool full = m_count >= PREFERRED_NODES;
    for (BlockNode* n = m_oldest; n; n = n->newer)
        if (n->pins == 0 && !n->changed && (!n->valid || full))
            return n;
    return nullptr;
}

BlockNode* BlockCache::add()
{
    BlockNode* node = new (std::nothrow) BlockNode;
    if (!node)
        return nullptr;
    linkFront(node);
    ++m_count;
    return node;
}

void BlockCache::moveToFront(BlockNode* node)
{
    if (node == m_newest)
        return;
    unlink(node);
    linkFront(node);
}

// Drops the changed mark without writing anything and does not look at pins. At the back, the node
// is the first that reusable meets.
void BlockCache::invalidate(BlockNode* node)
{
    node->valid = false;
    node->changed = false;
    unlink(node);
    linkBack(node);
}

void BlockCache::invalidateKey(uint32_t section, uint32_t index, uint32_t level)
{
    if (BlockNode* node = find(section, index, level))
        invalidate(node);
}

// Keeps the order, since with no valid node left there is nothing to rank.
void BlockCache::invalidateAll()
{
    for (BlockNode* n = m_newest; n; n = n->older) {
        n->valid = false;
        n->changed = false;
    }
}

void BlockCache::invalidateSection(uint32_t section)
{
    forEach([&](BlockNode* n) {
        // invalidate moves the node to the back during the walk; the valid test keeps it from
        // being moved again if it is met there.
        if (n->valid && n->section == section)
            invalidate(n);
    });
}

void BlockCache::clear()
{
    for (BlockNode* n = m_newest; n;) {
        BlockNode* next = n->older;
        delete n;
        n = next;
    }
    m_newest = m_oldest = nullptr;
    m_count = 0;
}

// At either end of the list there is no neighbour to update, so m_newest or m_oldest is changed
// instead. The count stays the same, as callers link the node back in.
void BlockCache::unlink(BlockNode* node)
{
    (node->newer ? node->newer->older : m_newest) = node->older;
    (node->older ? node->older->newer : m_oldest) = node->newer;
    node->newer = node->older = nullptr;
}

void BlockCache::linkFront(BlockNode* node)
{
    node->older = m_newest;
    node->newer = nullptr;
    (m_newest ? m_newest->newer : m_oldest) = node;
    m_newest = node;
}

void BlockCache::linkBack(BlockNode* node)
{
    node->newer = m_oldest;
    node->older = nullptr;
    (m_oldest ? m_oldest->older : m_newest) = node;
    m_oldest = node;
}

} // namespace DBWallet
