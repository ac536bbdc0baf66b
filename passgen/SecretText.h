#pragma once
#include "base/SecureWipe.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace passgen {

// Allocator that wipes every block before giving it back, so growing a buffer leaves no copy.
template <class T>
struct WipingAllocator {
    using value_type = T;
    WipingAllocator() = default;
    template <class U>
    WipingAllocator(const WipingAllocator<U>&)
    {}
    T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
    void deallocate(T* p, size_t n)
    {
        cpplib::secureWipe(p, n * sizeof(T));
        std::allocator<T>().deallocate(p, n);
    }
    template <class U>
    bool operator==(const WipingAllocator<U>&) const
    {
        return true;
    }
};

// ASCII text that is a password or reveals one (a memory aid); wiped when freed.
class SecretText {
public:
    SecretText() = default;
    explicit SecretText(std::string_view text) : m_chars(text.begin(), text.end()) {}

    size_t size() const { return m_chars.size(); }
    bool empty() const { return m_chars.empty(); }
    char& operator[](size_t i) { return m_chars[i]; }
    char operator[](size_t i) const { return m_chars[i]; }
    std::string_view view() const { return {m_chars.data(), m_chars.size()}; }

    void push_back(char c) { m_chars.push_back(c); }
    void append(std::string_view text) { m_chars.insert(m_chars.end(), text.begin(), text.end()); }
    void clear() { m_chars.clear(); }

private:
    std::vector<char, WipingAllocator<char>> m_chars;
};

} // namespace passgen
