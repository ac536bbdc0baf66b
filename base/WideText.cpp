/*
 * Bounded copying, formatting and small conversions for wide text. Both boundedWcsCopy overloads
 * share one template, and formatWide only collects its arguments for formatWideV, which runs under
 * the locale of getUtf8Locale. wideToInt, strerrorWide and asctimeWide use narrow C functions and
 * convert through UTF-8.
 */
#include "base/WideText.h"

#include "base/UnicodeConversions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {
template <class Unit>
void boundedCopy(Unit* destination, unsigned long n, const Unit* source)
{
    if (n == 0)
        return;
    unsigned long i = 0;
    for (; i < n && source[i]; ++i)
        destination[i] = source[i];
    if (i < n)
        destination[i] = 0;
    // Written even when the text is short, so the buffer must really hold n units. With n = 4,
    // "abcdef" first fills all four units and then becomes "abc".
    destination[n - 1] = 0;
}
} // namespace

void boundedWcsCopy(wchar_t* destination, unsigned long n, const wchar_t* source)
{
    boundedCopy(destination, n, source);
}

void boundedWcsCopy(char16_t* destination, unsigned long n, const char16_t* source)
{
    boundedCopy(destination, n, source);
}

void boundedWcsCat(wchar_t* destination, unsigned long n, const wchar_t* source)
{
    if (n == 0)
        return;
    unsigned long length = 0;
    while (length < n && destination[length])
        ++length;
    // A destination without a NUL in its first n units counts as full too, and is ended here.
    if (length + 1 >= n) {
        destination[n - 1] = 0;
        return;
    }
    // With n = 8 and "abcde" held, two characters fit, at 5 and 6, and the NUL goes to 7.
    for (; length + 1 < n && *source; ++length)
        destination[length] = *source++;
    destination[length] = 0;
}

const wchar_t* parseUnsignedDecimal(const wchar_t* text, uint64_t& value)
{
    value = 0;
    while (*text >= L'0' && *text <= L'9')
        value = value * 10 + static_cast<uint64_t>(*text++ - L'0');
    return text;
}

locale_t getUtf8Locale()
{
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return locale;
}

int formatWide(wchar_t* destination, unsigned long size, const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    const int result = formatWideV(destination, size, format, arguments);
    va_end(arguments);
    return result;
}

int formatWideV(wchar_t* destination, unsigned long size, const wchar_t* format, va_list arguments)
{
    if (size == 0)
        return -1;
    // glibc has no vswprintf_l: switch this thread's locale for the call only.
    const locale_t utf8 = getUtf8Locale();
    const locale_t previous = utf8 ? uselocale(utf8) : static_cast<locale_t>(nullptr);
    destination[0] = 0;
    const int result = vswprintf(destination, size, format, arguments);
    // Null here means that the UTF-8 locale could not be made and nothing was switched.
    if (previous)
        uselocale(previous);
    destination[size - 1] = 0;
    return result;
}

int wideToInt(const wchar_t* text) { return std::atoi(wideToUtf8String(text).c_str()); }

wchar_t* strerrorWide(int error)
{
    char buffer[256];
    // The GNU strerror_r may return a fixed string and leave `buffer` untouched, so the returned
    // pointer is converted.
    const std::wstring text = utf8ToWString(strerror_r(error, buffer, sizeof buffer));
    wchar_t* copy = new wchar_t[text.size() + 1];
    std::wmemcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

const wchar_t* asctimeWide(const struct tm* time)
{
    // The next call on the same thread overwrites this text.
    thread_local wchar_t wide[128];
    char narrow[128];
    if (!time || !asctime_r(time, narrow))
        return nullptr;
    if (!utf8ToWide(narrow, -1, wide, 128, nullptr))
        return nullptr;
    return wide;
}
