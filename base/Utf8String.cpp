/*
 * Keeps one text in up to two owned buffers, a wide and a UTF-8 one. Setting either form frees
 * both first, so a second buffer can only be a conversion of the first. The getters return
 * pointers the object still owns, valid until the next set, clear or destruction.
 */
#include "base/Utf8String.h"

#include "base/CodePageConversion.h"

#include <cstring>
#include <cwchar>

namespace platformlibposix {

Utf8String::~Utf8String() { clear(); }

void Utf8String::clear()
{
    delete[] m_wide;
    delete[] m_utf8;
    m_wide = nullptr;
    m_utf8 = nullptr;
}

void Utf8String::setWide(const wchar_t* text)
{
    // Both buffers are freed before `text` is read, so `text` must not come from this object's own
    // getters.
    clear();
    if (!text)
        return;
    const size_t n = std::wcslen(text) + 1;
    m_wide = new wchar_t[n];
    std::wmemcpy(m_wide, text, n);
}

void Utf8String::setUtf8(const char* text)
{
    clear();
    if (!text)
        return;
    const size_t n = std::strlen(text) + 1;
    m_utf8 = new char[n];
    std::memcpy(m_utf8, text, n);
}

const wchar_t* Utf8String::getWide()
{
    if (m_wide || !m_utf8)
        return m_wide;
    const int needed = multiByteToWide(kUtf8CodePage, 0, m_utf8, -1, nullptr, 0);
    if (needed <= 0)
        return nullptr;
    m_wide = new wchar_t[needed];
    // A failed conversion leaves the member null again, so a later call tries once more.
    if (multiByteToWide(kUtf8CodePage, 0, m_utf8, -1, m_wide, needed) <= 0) {
        delete[] m_wide;
        m_wide = nullptr;
    }
    return m_wide;
}

const char* Utf8String::getUtf8()
{
    if (m_utf8 || !m_wide)
        return m_utf8;
    const int needed = wideToMultiByte(kUtf8CodePage, 0, m_wide, -1, nullptr, 0);
    if (needed <= 0)
        return nullptr;
    m_utf8 = new char[needed];
    if (wideToMultiByte(kUtf8CodePage, 0, m_wide, -1, m_utf8, needed) <= 0) {
        delete[] m_utf8;
        m_utf8 = nullptr;
    }
    return m_utf8;
}

} // namespace platformlibposix
