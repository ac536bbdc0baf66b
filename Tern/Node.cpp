/*
 * Reads a cmark tree on demand: children() and nestDepth() walk it on first use and keep the
 * result, while ChildSequence makes one node object per step.
 */
#include "Tern/Node.h"

namespace tern {

ChildSequence Node::childSequence() const { return ChildSequence(cmarkNode(), treeOwner()); }

const std::vector<NodePtr>& BaseNode::children() const
{
    if (!m_children) {
        std::vector<NodePtr> nodes;
        for (NodePtr child : childSequence())
            nodes.push_back(std::move(child));
        m_children = std::move(nodes);
    }
    return *m_children;
}

int BaseNode::nestDepth() const
{
    if (!m_nestDepth) {
        const cmark_node_type type = cmark_node_get_type(m_cmarkNode);
        int depth = 0;
        // A list inside an item of one outer list gets depth 1: the item between them is of
        // another type and does not count.
        for (cmark_node* node = cmark_node_parent(m_cmarkNode); node; node = cmark_node_parent(node)) {
            if (cmark_node_get_type(node) == type)
                ++depth;
        }
        m_nestDepth = depth;
    }
    return *m_nestDepth;
}

ChildSequence::iterator::iterator(cmark_node* next, const TreeOwnerRef* owner) : m_next(next), m_owner(owner)
{
    advance();
}

ChildSequence::iterator& ChildSequence::iterator::operator++()
{
    advance();
    return *this;
}

void ChildSequence::iterator::advance()
{
    m_current = m_next ? makeNode(m_next, *m_owner) : nullptr;
    // m_next runs one sibling ahead of m_current. When makeNode gives null it is cleared too, and
    // the iterator equals end().
    m_next = m_current ? cmark_node_next(m_next) : nullptr;
}

} // namespace tern
