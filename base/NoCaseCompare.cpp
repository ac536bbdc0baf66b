/*
 * Compares wide and UTF-16 texts through one template that reads both sides as code points. Each
 * side gets a cursor matching its character size, and the loop folds and compares one code point
 * from each until they differ, both end or the limit is reached. The public functions only choose
 * the types and the limit.
 */
#include "base/NoCaseCompare.h"

#include <cstdint>

namespace {

// Walks a text code point by code point; 0 marks its end.
class WideCursor {
public:
    explicit WideCursor(const wchar_t* text) : m_text(text) {}
    uint32_t next() { return *m_text ? static_cast<uint32_t>(*m_text++) : 0; }

private:
    const wchar_t* m_text;
};

class Utf16Cursor {
public:
    explicit Utf16Cursor(const char16_t* text) : m_text(text) {}
    uint32_t next()
    {
        const uint32_t unit = *m_text;
        if (!unit)
            return 0;
        ++m_text;
        // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate is
        // returned as it stands. The next unit can be read because it is at worst the terminator.
        if (unit >= 0xD800 && unit <= 0xDBFF && *m_text >= 0xDC00 && *m_text <= 0xDFFF)
            return 0x10000 + ((unit - 0xD800) << 10) + (*m_text++ - 0xDC00);
        return unit;
    }

private:
    const char16_t* m_text;
};

template <class Left, class Right>
int compare(const Left* a, const Right* b, unsigned long limit)
{
    // A zero limit means equal even when one text is null, since this comes before the null test.
    if (limit == 0)
        return 0;
    if (!a || !b)
        return !a && !b ? 0 : (a ? 1 : -1);
    auto cursorOf = [](auto* text) {
        if constexpr (sizeof(*text) == sizeof(char16_t))
            return Utf16Cursor(text);
        else
            return WideCursor(text);
    };
    auto left = cursorOf(a);
    auto right = cursorOf(b);
    for (unsigned long i = 0; i < limit; ++i) {
        const unsigned long x = foldAsciiCase(left.next());
        const unsigned long y = foldAsciiCase(right.next());
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
    return 0;
}

constexpr unsigned long kNoLimit = ~0ul;

} // namespace

int wcsCompareNoCase(const wchar_t* a, const wchar_t* b) { return compare(a, b, kNoLimit); }

int wcsCompareNoCaseN(const wchar_t* a, const wchar_t* b, unsigned long n) { return compare(a, b, n); }

int compareWideUtf16NoCase(const wchar_t* wide, const char16_t* utf16) { return compare(wide, utf16, kNoLimit); }

int compareUtf16WideNoCase(const char16_t* utf16, const wchar_t* wide) { return compare(utf16, wide, kNoLimit); }

int compareUtf16NoCase(const char16_t* a, const char16_t* b) { return compare(a, b, kNoLimit); }
