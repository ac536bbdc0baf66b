/*
 * Converts between UTF-8, UTF-16 and wide text with one code point per unit. In the functions that
 * take a length, a negative one means NUL-terminated; a null destination only measures, and a
 * destination with room is terminated even on failure. The functions that return strings call
 * these twice, to measure and then to fill. Decoding UTF-8 or UTF-16 and encoding UTF-8 stop at
 * the first invalid value and return false, while wide to UTF-16 and wideToPath() carry on.
 */
#include "base/UnicodeConversions.h"

#include <cerrno>
#include <cwchar>

namespace {

// Surrogates are halves of a UTF-16 pair and no characters by themselves.
bool isCharacter(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// Length of a source given as -1 (NUL-terminated) or a unit count.
template <class Unit>
size_t sourceLength(const Unit* text, int length)
{
    if (!text)
        return 0;
    // An explicit length is taken as it is, so NUL units inside it are converted like the others.
    if (length >= 0)
        return static_cast<size_t>(length);
    size_t n = 0;
    while (text[n])
        ++n;
    return n;
}

// Collects decoded characters into a bounded destination: characters beyond capacity - 1 are
// dropped; with no destination every character is counted.
class WideSink {
public:
    WideSink(wchar_t* destination, int capacity) : m_destination(destination), m_capacity(capacity) {}
    void put(uint32_t c)
    {
        if (!m_destination) {
            // The measuring pass: capacity plays no part.
            ++m_count;
        } else if (m_count + 1 < m_capacity) {
            // The + 1 keeps a place for the terminator: capacity 4 takes three characters,
            // capacity 1 none.
            m_destination[m_count++] = static_cast<wchar_t>(c);
        }
    }
    bool finish(bool ok, int* count)
    {
        if (m_destination && m_capacity > 0)
            m_destination[m_count] = 0;
        // With a destination this is the number stored, not the number needed, so truncation does
        // not show in it.
        if (count)
            *count = m_count;
        return ok;
    }

private:
    wchar_t* m_destination;
    int m_capacity;
    int m_count = 0;
};

int utf8Size(uint32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

void putUtf8(uint32_t c, char* out)
{
    const int size = utf8Size(c);
    // Indexed by the size in bytes. Trailing bytes are filled from the back with six bits each,
    // and what is left goes into the lead byte: 0x20AC gives 0xAC, then 0x82, then 0xE0 | 0x2 =
    // 0xE2.
    static const unsigned char lead[] = {0, 0x00, 0xC0, 0xE0, 0xF0};
    for (int i = size - 1; i > 0; --i) {
        out[i] = static_cast<char>(0x80 | (c & 0x3F));
        c >>= 6;
    }
    out[0] = static_cast<char>(lead[size] | c);
}

} // namespace

bool utf8ToWide(const char* bytes, int length, wchar_t* destination, int capacity, int* count)
{
    WideSink sink(destination, capacity);
    const size_t n = sourceLength(bytes, length);
    uint32_t code = 0;
    uint32_t minimum = 0; // smallest value the current sequence may encode
    int pending = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char b = static_cast<unsigned char>(bytes[i]);
        // 0xC0 and 0xC1 could only begin overlong forms of values below 0x80, and bytes above 0xF4
        // only values past 0x10FFFF.
        if (b > 0xF4 || b == 0xC0 || b == 0xC1)
            return sink.finish(false, count);
        if ((b & 0xC0) == 0x80) {
            if (pending == 0)
                return sink.finish(false, count);
            // Lowered first, so that pending gives the shift: E2 82 AC adds up as 0x2000, 0x02 <<
            // 6 and 0x2C, which is 0x20AC.
            --pending;
            code |= static_cast<uint32_t>(b & 0x3F) << (6 * pending);
        } else {
            // A new character may not begin while the last sequence still lacks bytes.
            if (pending != 0)
                return sink.finish(false, count);
            if (b < 0x80) {
                code = b;
                minimum = 0;
            } else if ((b & 0xE0) == 0xC0) {
                code = static_cast<uint32_t>(b & 0x1F) << 6;
                minimum = 0x80;
                pending = 1;
            } else if ((b & 0xF0) == 0xE0) {
                code = static_cast<uint32_t>(b & 0x0F) << 12;
                minimum = 0x800;
                pending = 2;
            } else {
                code = static_cast<uint32_t>(b & 0x07) << 18;
                minimum = 0x10000;
                pending = 3;
            }
        }
        if (pending == 0) {
            // Tested once the sequence is complete. E0 80 80 decodes to 0, below its minimum of
            // 0x800; ED A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000, past the
            // last character.
            if (code < minimum || !isCharacter(code))
                return sink.finish(false, count);
            sink.put(code);
        }
    }
    // A text that ends inside a sequence fails, though the characters before it have been stored.
    return sink.finish(pending == 0, count);
}

std::wstring utf8ToWString(const char* bytes, int length)
{
    int needed = 0;
    if (!utf8ToWide(bytes, length, nullptr, 0, &needed) || needed == 0)
        return {};
    std::wstring text(static_cast<size_t>(needed), L'\0');
    // The terminator lands on the string's own closing NUL, where writing a NUL is allowed; hence
    // needed + 1.
    utf8ToWide(bytes, length, text.data(), needed + 1, nullptr);
    return text;
}

bool assignUtf8ToWString(const char* bytes, int length, std::wstring& text)
{
    std::wstring converted = utf8ToWString(bytes, length);
    // Malformed, null and empty input all end here and leave text as it was.
    if (converted.empty())
        return false;
    text = std::move(converted);
    return true;
}

bool wideToUtf8(const wchar_t* wide, int length, char* destination, int capacity, int* count)
{
    const size_t n = sourceLength(wide, length);
    int needed = 0;
    int written = 0;
    bool ok = true;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t c = static_cast<uint32_t>(wide[i]);
        if (!isCharacter(c)) {
            ok = false;
            break;
        }
        const int size = utf8Size(c);
        // Once one character does not fit, written falls behind needed and nothing more is stored,
        // not even a shorter one. With capacity 4, "a" is stored, a three-byte character is not,
        // and a "b" after it is skipped too.
        if (destination && written == needed && needed + size < capacity) {
            putUtf8(c, destination + written);
            written += size;
        }
        needed += size;
    }
    if (destination && capacity > 0)
        destination[written] = 0;
    // The full size needed, even when the destination was too small; after an invalid value, the
    // size up to it.
    if (count)
        *count = needed;
    return ok;
}

std::string wideToUtf8String(const wchar_t* wide, int length)
{
    int needed = 0;
    if (!wideToUtf8(wide, length, nullptr, 0, &needed))
        return {};
    std::string text(static_cast<size_t>(needed), '\0');
    wideToUtf8(wide, length, text.data(), needed + 1, nullptr);
    return text;
}

bool convertUtf16ToWide(const char16_t* utf16, int length, wchar_t* destination, int capacity, int* count)
{
    WideSink sink(destination, capacity);
    const size_t n = sourceLength(utf16, length);
    for (size_t i = 0; i < n; ++i) {
        const uint32_t unit = utf16[i];
        // Low surrogates of valid pairs are skipped below, so one met here has no high surrogate
        // before it.
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return sink.finish(false, count);
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            // With an explicit length there may be no terminator to read, so a high surrogate at
            // the end is paired with 0 and refused.
            const uint32_t low = i + 1 < n ? utf16[i + 1] : 0;
            if (low < 0xDC00 || low > 0xDFFF)
                return sink.finish(false, count);
            sink.put(0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
            ++i;
        } else {
            sink.put(unit);
        }
    }
    return sink.finish(true, count);
}

bool utf16ToWide(wchar_t* destination, int capacity, const char16_t* utf16)
{
    return convertUtf16ToWide(utf16, -1, destination, capacity, nullptr);
}

std::wstring utf16ToWString(const char16_t* utf16)
{
    int needed = 0;
    if (!convertUtf16ToWide(utf16, -1, nullptr, 0, &needed) || needed == 0)
        return {};
    std::wstring text(static_cast<size_t>(needed), L'\0');
    convertUtf16ToWide(utf16, -1, text.data(), needed + 1, nullptr);
    return text;
}

bool convertWideToUtf16(const wchar_t* wide, int length, char16_t* destination, int capacity, int* count)
{
    const size_t n = sourceLength(wide, length);
    int written = 0;
    bool full = false;
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = static_cast<uint32_t>(wide[i]);
        // Only values out of range are replaced. Surrogates pass through as single units, so an
        // unpaired one is kept.
        if (c > 0x10FFFF)
            c = 0xFFFD;
        const int size = c > 0xFFFF ? 2 : 1;
        if (destination) {
            // The >= leaves a place for the terminator.
            if (full || written + size >= capacity) {
                full = true; // nothing after a unit that did not fit, so a pair is never split
                continue;
            }
            if (size == 2) {
                // 0xD7C0 is 0xD800 less 0x10000 >> 10, which folds the usual subtraction in:
                // 0x1F600 gives 0xD7C0 + 0x7D = 0xD83D, then 0xDC00 | 0x200 = 0xDE00.
                destination[written++] = static_cast<char16_t>(0xD7C0 + (c >> 10));
                destination[written++] = static_cast<char16_t>(0xDC00 | (c & 0x3FF));
            } else {
                destination[written++] = static_cast<char16_t>(c);
            }
        } else {
            written += size;
        }
    }
    if (destination && capacity > 0)
        destination[written] = 0;
    // The units stored when there is a destination, otherwise the units needed.
    if (count)
        *count = written;
    return true;
}

bool wideToUtf16(char16_t* destination, int capacity, const wchar_t* wide)
{
    return convertWideToUtf16(wide, -1, destination, capacity, nullptr);
}

std::u16string wideToU16String(const wchar_t* wide)
{
    int needed = 0;
    convertWideToUtf16(wide, -1, nullptr, 0, &needed);
    std::u16string text(static_cast<size_t>(needed), u'\0');
    convertWideToUtf16(wide, -1, text.data(), needed + 1, nullptr);
    return text;
}

size_t utf16Length(const char16_t* utf16) { return sourceLength(utf16, -1); }

bool wideToPath(const wchar_t* wide, std::string& path)
{
    path.clear();
    const size_t n = sourceLength(wide, -1);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = static_cast<uint32_t>(wide[i]);
        if (!isCharacter(c))
            c = '?';
        char bytes[4];
        putUtf8(c, bytes);
        path.append(bytes, static_cast<size_t>(utf8Size(c)));
        // A path of exactly kMaxPathBytes passes. A longer one comes back empty, not cut short,
        // since a shortened path could name another file.
        if (path.size() > static_cast<size_t>(kMaxPathBytes)) {
            path.clear();
            errno = ENAMETOOLONG;
            return false;
        }
    }
    return true;
}
