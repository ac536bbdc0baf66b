/*
 * Chains heap nodes from m_head to m_tail, so appending takes constant time and iteration follows
 * insertion order. Both append overloads build a node and pass it to link(), which attaches it;
 * clear(), also run by the destructor, frees the chain. Node pointers and iterators survive
 * appends but not clear().
 */
#pragma once
#include <cstdint>
#include <utility>

namespace velmo {

// The engine's owning singly linked list: count, head and tail; each node owns its payload.
// Appending copies (or moves) the payload into a new node at the tail.
template <class T>
class list {
public:
    struct node {
        T value;
        node* next = nullptr;
    };

    // The end iterator holds null, so it must not be dereferenced or advanced.
    class iterator {
    public:
        explicit iterator(node* n) : m_node(n) {}
        T& operator*() const { return m_node->value; }
        T* operator->() const { return &m_node->value; }
        iterator& operator++()
        {
            m_node = m_node->next;
            return *this;
        }
        bool operator==(const iterator& other) const { return m_node == other.m_node; }

    private:
        node* m_node;
    };

    list() = default;
    list(const list&) = delete;
    list& operator=(const list&) = delete;
    ~list() { clear(); }

    void append(const T& value) { link(new node{value}); }
    void append(T&& value) { link(new node{std::move(value)}); }

    void clear()
    {
        while (m_head) {
            node* next = m_head->next;
            delete m_head;
            m_head = next;
        }
        // Without this reset the next link() would write into a deleted tail node.
        m_tail = nullptr;
        m_count = 0;
    }

    [[nodiscard]] uint32_t count() const { return m_count; }
    bool empty() const { return m_count == 0; }
    node* head() const { return m_head; }
    node* tail() const { return m_tail; }
    iterator begin() const { return iterator(m_head); }
    iterator end() const { return iterator(nullptr); }

private:
    void link(node* n)
    {
        // A null tail means an empty list, so the new node becomes the head as well.
        if (m_tail)
            m_tail->next = n;
        else
            m_head = n;
        m_tail = n;
        ++m_count;
    }

    uint32_t m_count = 0;
    node* m_head = nullptr;
    node* m_tail = nullptr;
};

} // namespace velmo
