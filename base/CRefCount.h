#pragma once
#include <atomic>
#include <cstdint>

namespace cpplib {

// Intrusive reference count shared by every core object with more than one owner.
// A new object starts at 0; whoever creates it takes the first reference.
class CRefCount {
public:
    CRefCount() = default;
    CRefCount(const CRefCount&) : m_refCount(0) {}
    CRefCount& operator=(const CRefCount&) { return *this; }

    virtual void addRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    virtual void release()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    virtual ~CRefCount() = default;

    uint32_t refCount() const { return m_refCount.load(std::memory_order_relaxed); }

protected:
    // For services that live until the process ends: count down, never delete.
    void releaseWithoutDelete() { m_refCount.fetch_sub(1, std::memory_order_acq_rel); }

private:
    std::atomic<uint32_t> m_refCount{0};
};

} // namespace cpplib
