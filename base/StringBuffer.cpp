/*
 * Holds one text and converts it lazily: a setter frees all forms and copies its argument into
 * one, and a getter makes the form it lacks and caches it. getNarrow() goes by way of getWide(),
 * so a UTF-16 text can end up held in all three forms. The shared empty texts are not owned and
 * must not be stored in a member, because clear() deletes what the members point to.
 */
#include "base/StringBuffer.h"

#include "base/PlatformFactory.h"

#include <cstring>
#include <cwchar>

namespace cpplib {

namespace {

template <class Unit>
Unit* copyOf(const Unit* text)
{
    if (!text)
        return nullptr;
    size_t n = 0;
    while (text[n])
        ++n;
    Unit* copy = new Unit[n + 1];
    std::memcpy(copy, text, (n + 1) * sizeof(Unit));
    return copy;
}

// UTF-16 to wide with pairs joined; an unpaired surrogate is kept as it is, so nothing is lost.
wchar_t* widenUtf16(const char16_t* text)
{
    size_t n = 0;
    while (text[n])
        ++n;
    // Enough for any input: a pair shrinks to one character and other units map one to one.
    wchar_t* wide = new wchar_t[n + 1];
    size_t out = 0;
    for (size_t i = 0; i < n; ++i) {
        const char32_t unit = text[i];
        // In bounds for the last unit too, where it reads the terminator, which is no low
        // surrogate.
        const char32_t next = text[i + 1];
        if (unit >= 0xD800 && unit <= 0xDBFF && next >= 0xDC00 && next <= 0xDFFF) {
            // For D83D DE00 this is 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            wide[out++] = static_cast<wchar_t>(0x10000 + ((unit - 0xD800) << 10) + (next - 0xDC00));
            ++i;
        } else {
            wide[out++] = static_cast<wchar_t>(unit);
        }
    }
    wide[out] = 0;
    return wide;
}

wchar_t g_emptyWide[1] = {0};
char g_emptyNarrow[1] = {0};

} // namespace

StringBuffer::~StringBuffer() { clear(); }

void StringBuffer::clear()
{
    delete[] m_wide;
    delete[] m_narrow;
    delete[] m_utf16;
    m_wide = nullptr;
    m_narrow = nullptr;
    m_utf16 = nullptr;
}

void StringBuffer::setWide(const wchar_t* text)
{
    // Frees the old forms before the copy, so text must not point into this buffer's own texts;
    // the other setters share this rule.
    clear();
    m_wide = copyOf(text);
}

void StringBuffer::setNarrow(const char* text)
{
    clear();
    m_narrow = copyOf(text);
}

void StringBuffer::setUtf16(const char16_t* text)
{
    clear();
    m_utf16 = copyOf(text);
}

const wchar_t* StringBuffer::getWide()
{
    if (m_wide)
        return m_wide;
    if (m_narrow) {
        TCRefPtr<CharSystem> chars = GetPlatform()->getCharSystem();
        const int needed = chars->multiByteToWide(m_narrow, -1, nullptr, 0);
        // Nothing is cached here, so the next call tries the conversion again.
        if (needed <= 0)
            return g_emptyWide;
        m_wide = new wchar_t[needed + 1];
        if (chars->multiByteToWide(m_narrow, -1, m_wide, needed + 1) <= 0)
            m_wide[0] = 0;
        return m_wide;
    }
    if (m_utf16) {
        m_wide = widenUtf16(m_utf16);
        return m_wide;
    }
    return nullptr;
}

const char* StringBuffer::getNarrow()
{
    if (m_narrow)
        return m_narrow;
    const wchar_t* wide = getWide();
    if (!wide)
        return nullptr;
    TCRefPtr<CharSystem> chars = GetPlatform()->getCharSystem();
    const int needed = chars->wideToMultiByte(wide, -1, nullptr, 0);
    if (needed <= 0)
        return g_emptyNarrow;
    m_narrow = new char[needed + 1];
    if (chars->wideToMultiByte(wide, -1, m_narrow, needed + 1) <= 0)
        m_narrow[0] = 0;
    return m_narrow;
}

} // namespace cpplib
