/*
 * Keeps blocks in memory on two linked lists, one for unchanged nodes and one for changed ones,
 * with a hash index from section, index and level to the node. A node's `changed` flag says which
 * list holds it, and only valid nodes are indexed, so flags, lists and index have to move
 * together. A block not found goes through `reuse`, or `add` when that gives null, and then
 * `publish` once its key is set.
 */
#include "walletdb/blockfile/BlockCache.h"

#include <new>

namespace DBWallet {

BlockCache::~BlockCache() { clear(); }

// A missing neighbour means the node is at an end, so the list's own pointer moves instead. The
// node must be on this list: one with null links that is on no list would empty both ends.
void BlockCache::List::unlink(BlockNode* node)
{
    (node->newer ? node->newer->older : newest) = node->older;
    (node->older ? node->older->newer : oldest) = node->newer;
    node->newer = node->older = nullptr;
}

void BlockCache::List::linkFront(BlockNode* node)
{
    node->older = newest;
    node->newer = nullptr;
    (newest ? newest->newer : oldest) = node;
    newest = node;
}

void BlockCache::List::linkBack(BlockNode* node)
{
    node->newer = oldest;
    node->older = nullptr;
    (oldest ? oldest->older : newest) = node;
    oldest = node;
}

BlockNode* BlockCache::find(uint32_t section, uint32_t index, uint32_t level)
{
    const auto it = m_index.find(key(section, index, level));
    if (it == m_index.end())
        return nullptr;
    BlockNode* node = it->second;
    List& list = listOf(node);
    list.unlink(node);
    list.linkFront(node);
    return node;
}

BlockNode* BlockCache::reuse()
{
    const bool full = m_count >= PREFERRED_NODES;
    for (BlockNode* n = m_clean.oldest; n; n = n->newer) {
        if (n->pins == 0 && (!n->valid || full)) {
            // `unindex` skips invalid nodes, so it runs before `valid` is cleared; otherwise the
            // old key would still lead to this node.
            unindex(n);
            n->valid = false;
            m_clean.unlink(n);
            m_clean.linkFront(n);
            return n;
        }
    }
    return nullptr;
}

BlockNode* BlockCache::add()
{
    BlockNode* node = new (std::nothrow) BlockNode;
    if (!node)
        return nullptr;
    m_clean.linkFront(node);
    ++m_count;
    return node;
}

void BlockCache::publish(BlockNode* node)
{
    node->valid = true;
    m_index[key(node->section, node->index, node->level)] = node;
}

void BlockCache::markChanged(BlockNode* node)
{
    if (node->changed)
        return;
    m_clean.unlink(node);
    node->changed = true;
    m_changed.linkFront(node);
}

void BlockCache::markWritten(BlockNode* node)
{
    if (!node->changed)
        return;
    m_changed.unlink(node);
    node->changed = false;
    m_clean.linkFront(node);
}

void BlockCache::unindex(BlockNode* node)
{
    if (!node->valid)
        return;
    const auto it = m_index.find(key(node->section, node->index, node->level));
    // A later `publish` of the same key may have replaced the entry, which then belongs to another
    // node and stays.
    if (it != m_index.end() && it->second == node)
        m_index.erase(it);
}

void BlockCache::invalidate(BlockNode* node)
{
    unindex(node);
    // `listOf` goes by `changed`, so the node is unlinked before the flag is cleared. At the back
    // it is the first one `reuse` looks at.
    listOf(node).unlink(node);
    node->valid = false;
    node->changed = false;
    m_clean.linkBack(node);
}

void BlockCache::invalidateKey(uint32_t section, uint32_t index, uint32_t level)
{
    if (BlockNode* node = find(section, index, level))
        invalidate(node);
}

void BlockCache::invalidateSection(uint32_t section)
{
    forEach([&](BlockNode* n) {
        if (n->valid && n->section == section)
            invalidate(n);
    });
}

void BlockCache::invalidateAll()
{
    forEach([&](BlockNode* n) {
        n->valid = false;
        if (n->changed)
            markWritten(n);
    });
    m_index.clear();
}

void BlockCache::trim()
{
    // With 12 nodes, the two oldest unpinned ones on the clean list go. Pinned and changed nodes
    // can keep the count above 10.
    for (BlockNode* n = m_clean.oldest; n && m_count > PREFERRED_NODES;) {
        BlockNode* newer = n->newer;
        if (n->pins == 0) {
            unindex(n);
            m_clean.unlink(n);
            delete n;
            --m_count;
        }
        n = newer;
    }
}

void BlockCache::clear()
{
    forEach([](BlockNode* n) { delete n; });
    m_clean = List{};
    m_changed = List{};
    m_index.clear();
    m_count = 0;
}

std::vector<BlockNode*> BlockCache::changedNodes() const
{
    std::vector<BlockNode*> nodes;
    for (BlockNode* n = m_changed.newest; n; n = n->older)
        nodes.push_back(n);
    return nodes;
}

} // namespace DBWallet
