#pragma once
#include <QString>

#include <cmark.h>

#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace tern {

class Node;
class ChildSequence;
using NodePtr = std::shared_ptr<Node>;

// Keeps a cmark tree alive for every node object made from it and frees it once, when the last
// of them (its Document included) is gone.
class TreeOwner {
public:
    explicit TreeOwner(cmark_node* root) : m_root(root) {}
    ~TreeOwner() { cmark_node_free(m_root); }
    TreeOwner(const TreeOwner&) = delete;
    TreeOwner& operator=(const TreeOwner&) = delete;

private:
    cmark_node* m_root;
};
using TreeOwnerRef = std::shared_ptr<TreeOwner>;

// What every node object offers: its cmark handle and its children in document order.
class Node {
public:
    virtual ~Node() = default;

    virtual cmark_node* cmarkNode() const = 0;
    virtual const std::vector<NodePtr>& children() const = 0;
    virtual cmark_node_type nodeKind() const = 0;
    virtual QString debugDescription() const = 0;

    ChildSequence childSequence() const;
    bool hasNextSibling() const { return cmark_node_next(cmarkNode()) != nullptr; }
    // The tree this node's handle points into; empty for nodes over a tree the caller owns.
    virtual const TreeOwnerRef& treeOwner() const = 0;
};

// The root class of the twenty node classes; reads its children and depth lazily.
class BaseNode : public Node {
public:
    explicit BaseNode(cmark_node* node, TreeOwnerRef owner = {}) : m_cmarkNode(node), m_owner(std::move(owner)) {}

    cmark_node* cmarkNode() const override { return m_cmarkNode; }
    const std::vector<NodePtr>& children() const override;
    const TreeOwnerRef& treeOwner() const override { return m_owner; }
    // Ancestors of the same node type, the node itself not counted.
    int nestDepth() const;

private:
    cmark_node* m_cmarkNode;
    TreeOwnerRef m_owner;
    mutable std::optional<std::vector<NodePtr>> m_children;
    mutable std::optional<int> m_nestDepth;
};

// The node object of a cmark node, or null for a type outside the twenty classes.
NodePtr makeNode(cmark_node* handle, TreeOwnerRef owner = {});

// The children of a cmark node as new node objects, made afresh on every iteration. An unknown
// node type ends the iteration there.
class ChildSequence {
public:
    explicit ChildSequence(cmark_node* node, TreeOwnerRef owner = {}) : node(node), m_owner(std::move(owner)) {}

    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = NodePtr;
        using difference_type = std::ptrdiff_t;
        using pointer = const NodePtr*;
        using reference = NodePtr;

        iterator() = default;
        iterator(cmark_node* next, const TreeOwnerRef* owner);
        NodePtr operator*() const { return m_current; }
        iterator& operator++();
        void operator++(int) { ++*this; }
        bool operator==(const iterator& other) const { return position() == other.position(); }

    private:
        void advance();
        cmark_node* position() const { return m_current ? m_current->cmarkNode() : nullptr; }

        cmark_node* m_next = nullptr;
        const TreeOwnerRef* m_owner = nullptr;
        NodePtr m_current;
    };

    iterator begin() const { return iterator(cmark_node_first_child(node), &m_owner); }
    iterator end() const { return iterator(); }
    bool empty() const { return begin() == end(); }

    cmark_node* node;

private:
    TreeOwnerRef m_owner;
};

} // namespace tern
