#pragma once
#include <cstddef>
#include <cwchar>

namespace cpprestlib {

// Where a value writes its JSON text. A document is written twice through the same code: once
// counting, so that its text is allocated once at its exact length, then storing the characters.
// Small appends to a growing string cost more than the text itself.
class JSONTextSink {
public:
    // Counts the characters.
    JSONTextSink() = default;
    // Stores the characters from `at` on; the room must be what a counting pass gave.
    explicit JSONTextSink(wchar_t* at) : m_at(at) {}

    size_t count() const { return m_count; }

    void put(wchar_t c)
    {
        if (m_at)
            *m_at++ = c;
        else
            ++m_count;
    }

    void put(const wchar_t* text, size_t length)
    {
        if (!m_at) {
            m_count += length;
        } else if (length > kShortCopy) {
            std::wmemcpy(m_at, text, length);
            m_at += length;
        } else {
            for (size_t i = 0; i < length; ++i)
                *m_at++ = text[i];
        }
    }

    template <size_t N>
    void put(const wchar_t (&literal)[N])
    {
        put(literal, N - 1);
    }

    // ASCII text such as digits.
    void put(const char* begin, const char* end)
    {
        if (!m_at) {
            m_count += size_t(end - begin);
            return;
        }
        while (begin != end)
            *m_at++ = wchar_t(*begin++);
    }

private:
    // Below this a loop beats a call to the library's copy.
    static constexpr size_t kShortCopy = 16;
    wchar_t* m_at = nullptr;
    size_t m_count = 0;
};

} // namespace cpprestlib
