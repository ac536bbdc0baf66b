/*
 * Converts between UTF-32 wide text and code page bytes through iconv, into buffers supplied by
 * the caller. Both directions first measure the source, convert it into a string while noting
 * where each character ends, and leave the size, truncation and terminator rules to deliver(). The
 * C-style functions at the end only pick a code page and pass the call on.
 */
#include "base/CodePageConversion.h"

#include "base/UserLanguage.h"

#include <cerrno>
#include <cstdint>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

// The wide encoding of this platform: one UTF-32 code point per wchar_t.
constexpr const char* kWideEncoding = "UTF-32LE";
static_assert(sizeof(wchar_t) == 4, "wide text is UTF-32");

// Owns one iconv descriptor. Copying is ruled out because both copies would close it. Check ok()
// before converting: a failed open leaves the descriptor at -1.
class Iconv {
public:
    Iconv(const char* to, const char* from) : m_cd(iconv_open(to, from)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(m_cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;
    bool ok() const { return m_cd != reinterpret_cast<iconv_t>(-1); }

    // Converts all of `in` (and flushes any shift state); false when it is not valid.
    bool convert(const char* in, size_t inSize, std::string& out)
    {
        char buffer[256];
        char* input = const_cast<char*>(in);
        // While input is left, each round converts up to 256 bytes of output. Once it is used up,
        // the rounds call iconv with null input to write out any shift state, and the loop ends
        // when such a round adds nothing.
        for (;;) {
            char* output = buffer;
            size_t room = sizeof buffer;
            const size_t done =
                inSize ? iconv(m_cd, &input, &inSize, &output, &room) : iconv(m_cd, nullptr, nullptr, &output, &room);
            out.append(buffer, static_cast<size_t>(output - buffer));
            if (done != static_cast<size_t>(-1)) {
                if (inSize == 0 && output == buffer)
                    return true; // flushed
                continue;
            }
            // E2BIG only means the buffer is full: its bytes are already appended and the input
            // pointer has moved on, so the next round continues from there. Other errors mean
            // invalid or incomplete input.
            if (errno != E2BIG) {
                iconv(m_cd, nullptr, nullptr, nullptr, nullptr); // reset after the failure
                return false;
            }
        }
    }

private:
    iconv_t m_cd;
};

bool isCharacter(uint32_t c) { return c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF); }

// The units leave out the terminator; the flag says whether it counts in the result.
struct Source {
    size_t units;
    bool terminated;
};

template <class Unit>
Source measure(const Unit* text, int length)
{
    Source source{0, length < 0};
    if (!text)
        return source;
    const size_t limit = length < 0 ? SIZE_MAX : static_cast<size_t>(length);
    while (source.units < limit && text[source.units])
        ++source.units;
    // Stopping short of the limit means a NUL was found. "ab" with length 2 gives two units and no
    // terminator; with length 3 it gives two units and a terminator.
    if (source.units < limit)
        source.terminated = true;
    return source;
}

// Writes the converted characters (each a run of units ending at charEnds[i]) to the destination.
template <class Unit>
int deliver(const std::basic_string<Unit>& units, const std::vector<size_t>& charEnds, bool terminated,
            Unit* destination, int capacity)
{
    const int needed = static_cast<int>(units.size()) + (terminated ? 1 : 0);
    if (!destination || capacity <= 0)
        return needed;
    // Strictly less, because a NUL is written even when it is not counted: three units need a
    // capacity of 4.
    if (units.size() < static_cast<size_t>(capacity)) {
        units.copy(destination, units.size());
        destination[units.size()] = 0;
        return needed;
    }
    // Cuts only at the end of a character, leaving room for the NUL. With two double-byte
    // characters (ends 2 and 4) and a capacity of 4, only the first is kept and the NUL goes to
    // index 2.
    size_t fit = 0;
    for (size_t end : charEnds) {
        if (end >= static_cast<size_t>(capacity))
            break;
        fit = end;
    }
    units.copy(destination, fit);
    destination[fit] = 0;
    return 0;
}

} // namespace

int wideToCodePage(const CodePage& codePage, const wchar_t* wide, int length, char* destination, int capacity)
{
    const Source source = measure(wide, length);
    Iconv converter(codePage.encoding, kWideEncoding);
    if (!converter.ok())
        return 0;
    std::string bytes;
    std::vector<size_t> charEnds;
    charEnds.reserve(source.units);
    // One character at a time, so that one the code page lacks becomes "?" and the rest goes on.
    for (size_t i = 0; i < source.units; ++i) {
        const uint32_t c = static_cast<uint32_t>(wide[i]);
        if (!isCharacter(c))
            return 0;
        // Little-endian bytes, matching kWideEncoding. The top byte is 0 because isCharacter has
        // limited the value to 0x10FFFF.
        const char in[4] = {static_cast<char>(c), static_cast<char>(c >> 8), static_cast<char>(c >> 16), 0};
        // A string of its own, so that output from a failed conversion is dropped and only "?" is
        // added.
        std::string one;
        if (converter.convert(in, sizeof in, one))
            bytes += one;
        else
            bytes += '?';
        charEnds.push_back(bytes.size());
    }
    return deliver(bytes, charEnds, source.terminated, destination, capacity);
}

int codePageToWide(const CodePage& codePage, const char* text, int length, wchar_t* destination, int capacity)
{
    const Source source = measure(text, length);
    Iconv converter(kWideEncoding, codePage.encoding);
    if (!converter.ok())
        return 0;
    std::string utf32;
    // Converted as a whole: one invalid sequence makes the result 0, with no "?" in its place as
    // in the other direction. Null text has no units and becomes an empty string.
    if (!converter.convert(text ? text : "", source.units, utf32))
        return 0;
    std::wstring wide(utf32.size() / 4, L'\0');
    std::vector<size_t> charEnds(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const auto* b = reinterpret_cast<const unsigned char*>(utf32.data() + 4 * i);
        // The top byte is made unsigned before the shift by 24, which could otherwise run into the
        // sign bit of an int.
        wide[i] = static_cast<wchar_t>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
        charEnds[i] = i + 1;
    }
    return deliver(wide, charEnds, source.terminated, destination, capacity);
}

const CodePage& codePageOfUserLanguage()
{
    // Worked out on the first call and kept, so a later change of language has no effect in this
    // process.
    static const CodePage codePage = codePageForLanguage(userLanguage(), CodePageRules::CStyle);
    return codePage;
}

namespace {
CodePage chosen(int codePage)
{
    return codePage == kUtf8CodePage ? CodePage{kUtf8CodePage, "UTF-8"} : codePageOfUserLanguage();
}
} // namespace

int multiByteToWide(int codePage, unsigned, const char* text, int length, wchar_t* destination, int capacity)
{
    return codePageToWide(chosen(codePage), text, length, destination, capacity);
}

int wideToMultiByte(int codePage, unsigned, const wchar_t* wide, int length, char* destination, int capacity)
{
    return wideToCodePage(chosen(codePage), wide, length, destination, capacity);
}
