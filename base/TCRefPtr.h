/*
 * Counts references through the object's own addRef() and release(): each non-null pointer held
 * stands for one reference, added on a copy or when taken from a raw pointer, and handed over
 * uncounted on a move. The count is reached through the object, so separate pointers may be built
 * from the same raw pointer.
 */
#pragma once
#include <cstddef>
#include <type_traits>
#include <utility>

namespace cpplib {

// Owning pointer over a CRefCount object: copying adds a reference, destruction releases it.
template <class T>
class TCRefPtr {
public:
    TCRefPtr() = default;
    TCRefPtr(std::nullptr_t) {}
    // Adds a reference of its own and does not take over one the caller holds.
    TCRefPtr(T* p) : m_p(p)
    {
        if (m_p)
            m_p->addRef();
    }
    TCRefPtr(const TCRefPtr& o) : TCRefPtr(o.m_p) {}
    TCRefPtr(TCRefPtr&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    // Only the safe direction converts implicitly (derived to base).
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    TCRefPtr(const TCRefPtr<U>& o) : TCRefPtr(o.get())
    {}
    ~TCRefPtr()
    {
        if (m_p)
            m_p->release();
    }

    TCRefPtr& operator=(const TCRefPtr& o)
    {
        reset(o.m_p);
        return *this;
    }
    TCRefPtr& operator=(TCRefPtr&& o) noexcept
    {
        if (this != &o) {
            T* old = std::exchange(m_p, std::exchange(o.m_p, nullptr));
            if (old)
                old->release();
        }
        return *this;
    }
    TCRefPtr& operator=(T* p)
    {
        reset(p);
        return *this;
    }

    // Assigning the same target changes nothing.
    void reset(T* p = nullptr)
    {
        if (p == m_p)
            return;
        // The new object is referenced before the old one is released, since that release may drop
        // the last other reference to it.
        if (p)
            p->addRef();
        // m_p has its new value before release() runs, so a destructor that reaches back here does
        // not find the dying object.
        T* old = std::exchange(m_p, p);
        if (old)
            old->release();
    }

    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const TCRefPtr& o) const { return m_p == o.m_p; }
    bool operator==(std::nullptr_t) const { return m_p == nullptr; }

private:
    T* m_p = nullptr;
};

} // namespace cpplib
