/*
 * Holds one text in one of two vectors and converts it whole when a caller needs the other form.
 * Appending or fetching goes through switchToWide or switchToBytes, which empty the other vector
 * and set mode and length together; the hexadecimal writers follow the current mode instead.
 * Outside the empty mode the active vector ends with a terminator that m_length leaves out, and
 * appends pop it before adding. The readers take the current form without converting, and
 * conversions do not adjust the read position.
 */
#include "walletdb/TextBuffer.h"

#include "base/PlatformFactory.h"
#include "base/UnicodeConversions.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>

namespace DBWallet {

namespace {

constexpr wchar_t kReplacement = 0xFFFD;

cpplib::TCRefPtr<cpplib::CharSystem> charSystem()
{
    cpplib::PlatformFactory* platform = GetPlatform();
    return platform ? platform->getCharSystem() : nullptr;
}

// Invalid sequences become U+FFFD one byte at a time, so one bad byte never loses the rest.
std::wstring decodeUtf8(const char* bytes, size_t length)
{
    if (length == 0)
        return {};
    if (length <= size_t(INT_MAX)) {
        // An empty result for non-empty input counts as a failed conversion and leads to the
        // piecewise decoding below.
        std::wstring whole = utf8ToWString(bytes, int(length));
        if (!whole.empty())
            return whole;
    }
    std::wstring text;
    for (size_t i = 0; i < length;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        // The lead byte gives the sequence length: 0xC3 >> 5 is 6, so 2 bytes; 0xE2 >> 4 is 14, so
        // 3. A continuation byte such as 0x82 matches no case and gives 0.
        const size_t size = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
        wchar_t character[2] = {};
        int count = 0;
        if (size && i + size <= length && utf8ToWide(bytes + i, int(size), character, 2, &count) && count == 1) {
            text += character[0];
            i += size;
        } else {
            text += kReplacement;
            ++i;
        }
    }
    return text;
}

std::string encodeUtf8(const wchar_t* wide, size_t length)
{
    if (length == 0)
        return {};
    if (length <= size_t(INT_MAX)) {
        std::string whole = wideToUtf8String(wide, int(length));
        if (!whole.empty())
            return whole;
    }
    // After a failed whole conversion each unit is encoded alone, and one that cannot be becomes
    // U+FFFD.
    std::string text;
    for (size_t i = 0; i < length; ++i) {
        std::string character = wideToUtf8String(&wide[i], 1);
        text += character.empty() ? wideToUtf8String(&kReplacement, 1) : character;
    }
    return text;
}

std::wstring decodeCodePage(const char* bytes, size_t length)
{
    cpplib::TCRefPtr<cpplib::CharSystem> chars = charSystem();
    // Without the character service, or with a length that does not fit its int parameter, UTF-8
    // serves instead.
    if (!chars || length > size_t(INT_MAX))
        return decodeUtf8(bytes, length);
    const int needed = chars->multiByteToWide(bytes, int(length), nullptr, 0);
    if (needed <= 0)
        return {};
    std::wstring text(size_t(needed) + 1, L'\0');
    const int written = chars->multiByteToWide(bytes, int(length), text.data(), needed + 1);
    // The first call only measured, the second converted. The clamp turns a negative count into an
    // empty text and keeps the result within the measured size.
    text.resize(size_t(std::clamp(written, 0, needed)));
    return text;
}

std::string encodeCodePage(const wchar_t* wide, size_t length)
{
    cpplib::TCRefPtr<cpplib::CharSystem> chars = charSystem();
    if (!chars || length > size_t(INT_MAX))
        return encodeUtf8(wide, length);
    const int needed = chars->wideToMultiByte(wide, int(length), nullptr, 0);
    if (needed <= 0)
        return {};
    std::string text(size_t(needed) + 1, '\0');
    const int written = chars->wideToMultiByte(wide, int(length), text.data(), needed + 1);
    text.resize(size_t(std::clamp(written, 0, needed)));
    return text;
}

// Takes a long so that the -1 from charAt passes through and counts as no digit.
int hexDigit(long c)
{
    if (c >= '0' && c <= '9')
        return int(c - '0');
    if (c >= 'a' && c <= 'f')
        return int(c - 'a' + 10);
    if (c >= 'A' && c <= 'F')
        return int(c - 'A' + 10);
    return -1;
}

} // namespace

template <class Unit>
void TextBuffer::reserveFor(std::vector<Unit>& units, size_t needed)
{
    if (needed <= units.capacity())
        return;
    // Doubling keeps repeated one-byte appends from reallocating each time: a capacity of 80 and a
    // need of 81 reserve 160.
    units.reserve(std::max({needed, size_t(80), units.capacity() * 2}));
}

void TextBuffer::switchToBytes()
{
    if (m_mode == Mode::Bytes)
        return;
    std::string converted;
    if (m_mode == Mode::Wide) {
        // CR LF becomes a single 0x0A.
        std::wstring text;
        text.reserve(m_length);
        for (size_t i = 0; i < m_length; ++i) {
            // Only the CR of a pair is skipped; the LF is copied in the next round, and a lone CR
            // stays.
            if (m_wide[i] == L'\r' && i + 1 < m_length && m_wide[i + 1] == L'\n')
                continue;
            text += m_wide[i];
        }
        converted = m_utf8 ? encodeUtf8(text.data(), text.size()) : encodeCodePage(text.data(), text.size());
    }
    m_wide = {};
    m_bytes.clear();
    reserveFor(m_bytes, converted.size() + 1);
    m_bytes.assign(converted.begin(), converted.end());
    // Pushed even when the buffer was empty, so bytes() returns an empty string and the next
    // append has a terminator to pop.
    m_bytes.push_back('\0');
    m_length = converted.size();
    m_mode = Mode::Bytes;
}

void TextBuffer::switchToWide()
{
    if (m_mode == Mode::Wide)
        return;
    std::wstring text;
    if (m_mode == Mode::Bytes) {
        const std::wstring decoded =
            m_utf8 ? decodeUtf8(m_bytes.data(), m_length) : decodeCodePage(m_bytes.data(), m_length);
        // Every 0x0A becomes CR LF.
        text.reserve(decoded.size());
        for (wchar_t c : decoded) {
            if (c == L'\n')
                text += L'\r';
            text += c;
        }
    }
    m_bytes = {};
    m_wide.clear();
    reserveFor(m_wide, text.size() + 1);
    m_wide.assign(text.begin(), text.end());
    m_wide.push_back(L'\0');
    // The length now counts wide units, added CRs included: "a\nb" goes from 3 to 4.
    m_length = text.size();
    m_mode = Mode::Wide;
}

void TextBuffer::appendWide(const wchar_t* text, size_t length)
{
    switchToWide();
    reserveFor(m_wide, m_length + length + 1);
    m_wide.pop_back();
    m_wide.insert(m_wide.end(), text, text + length);
    m_wide.push_back(L'\0');
    m_length += length;
}

// A null text adds nothing but still switches the buffer to wide.
void TextBuffer::appendWideText(const wchar_t* text) { appendWide(text, text ? std::wcslen(text) : 0); }

void TextBuffer::appendBytes(const char* bytes, size_t length)
{
    switchToBytes();
    reserveFor(m_bytes, m_length + length + 1);
    m_bytes.pop_back();
    m_bytes.insert(m_bytes.end(), bytes, bytes + length);
    m_bytes.push_back('\0');
    m_length += length;
}

void TextBuffer::appendByte(uint8_t byte)
{
    const char c = static_cast<char>(byte);
    appendBytes(&c, 1);
}

void TextBuffer::appendHex32(uint32_t value)
{
    // Room for 8 digits and the terminator.
    char digits[9];
    const int count = std::snprintf(digits, sizeof digits, "%x", value);
    if (m_mode == Mode::Bytes) {
        appendBytes(digits, size_t(count));
    } else {
        wchar_t wide[9];
        for (int i = 0; i < count; ++i)
            wide[i] = wchar_t(digits[i]);
        appendWide(wide, size_t(count));
    }
}

void TextBuffer::appendHex64(uint64_t value)
{
    const auto high = uint32_t(value >> 32);
    const auto low = uint32_t(value);
    if (high == 0) {
        appendHex32(low);
        return;
    }
    appendHex32(high);
    char digits[9];
    // The padding keeps the digits in place: 0x10000000A is written as "1" and "0000000a", where
    // an unpadded "1a" would read back as 0x1A.
    std::snprintf(digits, sizeof digits, "%08x", low);
    if (m_mode == Mode::Bytes) {
        appendBytes(digits, 8);
    } else {
        wchar_t wide[8];
        for (int i = 0; i < 8; ++i)
            wide[i] = wchar_t(digits[i]);
        appendWide(wide, 8);
    }
}

const wchar_t* TextBuffer::wideText()
{
    switchToWide();
    return m_wide.data();
}

const char* TextBuffer::bytes()
{
    switchToBytes();
    return m_bytes.data();
}

size_t TextBuffer::byteLength() const { return m_mode == Mode::Wide ? m_length * sizeof(wchar_t) : m_length; }

long TextBuffer::charAt(size_t position) const
{
    if (position >= m_length)
        return -1;
    if (m_mode == Mode::Bytes)
        return static_cast<unsigned char>(m_bytes[position]);
    return long(m_wide[position]);
}

void TextBuffer::readHex32(uint32_t& value)
{
    value = 0;
    while (m_readPosition < m_length) {
        // The position moves before the test, so a separator is consumed: "1f,2" gives 0x1F, and
        // the next call starts at the 2. Of more than 8 digits the last 8 remain, as the shift
        // drops the upper ones.
        const int digit = hexDigit(charAt(m_readPosition++));
        if (digit < 0)
            break;
        value = (value << 4) | uint32_t(digit);
    }
}

// Starts at the first character whatever the read position is, and leaves that position alone.
// Digits count up to the first other character: with 9 of them, 1 goes to the high half and 8 to
// the low.
void TextBuffer::readHex64(uint64_t& value)
{
    size_t digits = 0;
    while (digits < m_length && hexDigit(charAt(digits)) >= 0)
        ++digits;
    const size_t highDigits = digits > 8 ? digits - 8 : 0;
    uint32_t high = 0;
    uint32_t low = 0;
    for (size_t i = 0; i < digits; ++i) {
        uint32_t& half = i < highDigits ? high : low;
        half = (half << 4) | uint32_t(hexDigit(charAt(i)));
    }
    value = (uint64_t(high) << 32) | low;
}

bool TextBuffer::readBytes(void* destination, size_t count)
{
    // Testing the position first keeps the subtraction from wrapping, and comparing with the
    // remainder avoids an overflow of position plus count.
    if (m_mode != Mode::Bytes || m_readPosition > m_length || count > m_length - m_readPosition)
        return false;
    std::memcpy(destination, m_bytes.data() + m_readPosition, count);
    m_readPosition += count;
    return true;
}

// The choice between UTF-8 and the code page survives. In the empty mode the next append or fetch
// has nothing to convert.
void TextBuffer::clear()
{
    m_bytes = {};
    m_wide = {};
    m_mode = Mode::Empty;
    m_length = 0;
    m_readPosition = 0;
}

} // namespace DBWallet
