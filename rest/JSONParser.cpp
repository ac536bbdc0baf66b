/*
 * Turns a wide-character JSON text into a tree of reference-counted values by recursive descent.
 * nextToken measures one token at a time and leaves its kind, start and length in members;
 * readValue, readArray and readRecord use up the current token and leave the one after their value
 * current. A token's text is decoded only when its value is built, so decodeString and
 * convertNumber have to run before the next call of nextToken. Faults leave through fail, which
 * throws out of the whole recursion.
 */
#include "rest/JSONParser.h"

#include "rest/ArrayValue.h"
#include "rest/BooleanValue.h"
#include "rest/NullValue.h"
#include "rest/NumberValue.h"
#include "rest/RealValue.h"
#include "rest/RecordValue.h"
#include "rest/StringValue.h"

#include <algorithm>
#include <limits>
#include <locale.h>
#include <stdlib.h>
#include <string_view>
#include <vector>

namespace cpprestlib {

namespace {

bool isDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }
bool isLetter(wchar_t c) { return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z'); }

int hexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    return -1;
}

bool isHighSurrogate(uint32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool isLowSurrogate(uint32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Builds decoded text so that it always converts to UTF-8: a high surrogate directly followed
// by a low one becomes one code point; any other surrogate, and anything beyond U+10FFFF,
// becomes U+FFFD.
class CodePointSink {
public:
    // Decoding never lengthens the text (an escape shrinks, a lone surrogate becomes one
    // character), so the raw length is enough room for a single allocation.
    explicit CodePointSink(size_t capacity) { m_text.reserve(capacity); }

    // Characters that need no check (see isPlain), appended in one go.
    void addPlain(const wchar_t* begin, const wchar_t* end)
    {
        // Flushed first, so that the replacement for an unpaired high surrogate lands before the
        // plain text that follows it.
        dropPendingHigh();
        m_text.append(begin, end);
    }

    // A high surrogate is held back until the next character shows whether it is half of a pair.
    void add(uint32_t c)
    {
        if (m_pendingHigh && isLowSurrogate(c)) {
            // For D83D followed by DE00: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            m_text += wchar_t(0x10000 + ((m_pendingHigh - 0xD800) << 10) + (c - 0xDC00));
            m_pendingHigh = 0;
            return;
        }
        dropPendingHigh();
        if (isHighSurrogate(c))
            m_pendingHigh = c;
        else if (isLowSurrogate(c) || c > 0x10FFFF)
            m_text += replacement;
        else
            m_text += wchar_t(c);
    }

    std::wstring finish()
    {
        // The text may end in a high surrogate that still waits for its partner.
        dropPendingHigh();
        return std::move(m_text);
    }

    // Neither an escape nor a surrogate nor beyond U+10FFFF.
    static bool isPlain(wchar_t c) { return (c >= 0 && c < 0xD800 && c != L'\\') || (c > 0xDFFF && c <= 0x10FFFF); }

private:
    void dropPendingHigh()
    {
        if (m_pendingHigh)
            m_text += replacement;
        m_pendingHigh = 0;
    }

    static constexpr wchar_t replacement = 0xFFFD;
    std::wstring m_text;
    // The high surrogate held back, or 0 when none is; 0 lies outside the surrogate range, so it
    // cannot be mistaken for one.
    uint32_t m_pendingHigh = 0;
};

// True for an empty range too, which lets convertNumber treat "1." and "1e" as integers.
bool allZeros(const wchar_t* begin, const wchar_t* end)
{
    for (; begin != end; ++begin)
        if (*begin != L'0')
            return false;
    return true;
}

// Decimal text to the nearest double, independent of the process locale.
double parseDecimal(const std::string& text)
{
    // Created once, at the first call, and kept for the life of the process. strtod takes its
    // decimal point from the locale, so under one that uses a comma "1.5" would be read as 1.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(0));
    return strtod_l(text.c_str(), nullptr, cLocale);
}

} // namespace

void JSONParser::fail(size_t index)
{
    // An index too large for 32 bits is reported as the largest one rather than wrapped.
    throw JSONParserException(uint32_t(std::min<size_t>(index, std::numeric_limits<uint32_t>::max())));
}

cpplib::TCRefPtr<Value> JSONParser::parse(const wchar_t* text)
{
    // Text of white space alone gets past this test and fails in readValue, because End starts no
    // value.
    if (!text || !*text)
        return NullValue::create();
    m_text = text;
    m_position = 0;
    nextToken();
    cpplib::TCRefPtr<Value> value = readValue(0);
    // A second value is a fault: "1 2" reports 3, the position just past the unexpected token.
    if (m_tokenKind != End)
        fail(m_position);
    return value;
}

void JSONParser::nextToken()
{
    for (;;) {
        const wchar_t c = m_text[m_position];
        if (c != L'\t' && c != L'\n' && c != L'\r' && c != L' ')
            break;
        ++m_position;
    }
    m_tokenStart = m_position;
    const wchar_t c = m_text[m_position];
    if (c == 0) {
        // The position stays on the NUL, so a further call would give End again instead of reading
        // beyond the text.
        m_tokenKind = End;
        m_tokenLength = 0;
        return;
    }
    m_tokenLength = 1;
    switch (c) {
    case L'[': m_tokenKind = OpenBracket; break;
    case L']': m_tokenKind = CloseBracket; break;
    case L'{': m_tokenKind = OpenBrace; break;
    case L'}': m_tokenKind = CloseBrace; break;
    case L',': m_tokenKind = Comma; break;
    case L':': m_tokenKind = Colon; break;
    case L'"': scanString(); break;
    default:
        if (c == L'-' || isDigit(c))
            scanNumber();
        else if (isLetter(c))
            scanKeyword();
        else
            fail(m_tokenStart);
    }
    // The scanners set only the kind and length; the position moves here, after they succeed.
    m_position = m_tokenStart + m_tokenLength;
}

void JSONParser::scanString()
{
    size_t i = m_tokenStart + 1;
    for (;;) {
        const wchar_t c = m_text[i];
        if (c == 0)
            fail(m_tokenStart);
        if (c == L'"')
            break;
        if (c == L'\\') {
            // Stepping over the escaped character keeps \" from ending the string. The NUL test is
            // needed because the increment below would otherwise pass the terminator.
            const wchar_t escaped = m_text[++i];
            if (escaped == 0)
                fail(m_tokenStart);
            // decodeString relies on this check: it reads the four digits without testing them or
            // the end of the token.
            if (escaped == L'u')
                for (int k = 1; k <= 4; ++k)
                    if (hexDigitValue(m_text[i + k]) < 0) // stops at a NUL, which is no digit
                        fail(m_tokenStart);
        }
        ++i;
    }
    m_tokenKind = String;
    // Both quotes count: the token "ab" has length 4.
    m_tokenLength = i + 1 - m_tokenStart;
}

// A leading zero ends the integer part, so "01" becomes two tokens and the caller rejects the
// second. Digits may be missing after the point or the exponent letter.
void JSONParser::scanNumber()
{
    size_t i = m_tokenStart;
    if (m_text[i] == L'-')
        ++i;
    if (m_text[i] == L'0')
        ++i;
    else if (isDigit(m_text[i]))
        while (isDigit(m_text[i]))
            ++i;
    else
        fail(m_tokenStart);
    if (m_text[i] == L'.') {
        ++i;
        while (isDigit(m_text[i]))
            ++i;
    }
    if (m_text[i] == L'e' || m_text[i] == L'E') {
        ++i;
        if (m_text[i] == L'+' || m_text[i] == L'-')
            ++i;
        while (isDigit(m_text[i]))
            ++i;
    }
    m_tokenKind = Number;
    m_tokenLength = i - m_tokenStart;
}

void JSONParser::scanKeyword()
{
    // The whole word is taken before comparing, so "nullx" or "null_1" fails instead of giving
    // null and a remainder.
    size_t i = m_tokenStart;
    while (isLetter(m_text[i]) || isDigit(m_text[i]) || m_text[i] == L'_')
        ++i;
    const std::wstring_view word(m_text + m_tokenStart, i - m_tokenStart);
    if (word == L"true" || word == L"TRUE")
        m_tokenKind = True;
    else if (word == L"false" || word == L"FALSE")
        m_tokenKind = False;
    else if (word == L"null" || word == L"NULL")
        m_tokenKind = Null;
    else
        fail(m_tokenStart);
    m_tokenLength = word.size();
}

// Expects the value's first token to be current. The array and record cases return directly, since
// those readers have already moved past their closing token.
cpplib::TCRefPtr<Value> JSONParser::readValue(int depth)
{
    cpplib::TCRefPtr<Value> value;
    switch (m_tokenKind) {
    case OpenBracket: return readArray(depth + 1);
    case OpenBrace: return readRecord(depth + 1);
    case String: value = StringValue::create(decodeString()); break;
    case Number: value = convertNumber(); break;
    case True: value = BooleanValue::create(true); break;
    case False: value = BooleanValue::create(false); break;
    case Null: value = NullValue::create(); break;
    default: fail(m_position);
    }
    nextToken();
    return value;
}

cpplib::TCRefPtr<Value> JSONParser::readArray(int depth)
{
    // The outermost container has depth 1, so 512 levels pass and the 513th fails before recursing
    // further.
    if (depth > maxNesting)
        fail(m_tokenStart);
    std::vector<cpplib::TCRefPtr<Value>> elements;
    for (;;) {
        nextToken();
        // Tested after a comma as well, so "[1,]" holds one element. "[1,,2]" fails, because
        // readValue finds a comma where a value should start.
        if (m_tokenKind == CloseBracket)
            break;
        elements.push_back(readValue(depth));
        if (m_tokenKind == CloseBracket)
            break;
        if (m_tokenKind != Comma)
            fail(m_position);
    }
    nextToken();
    return ArrayValue::create(elements.data(), int32_t(elements.size()));
}

cpplib::TCRefPtr<Value> JSONParser::readRecord(int depth)
{
    if (depth > maxNesting)
        fail(m_tokenStart);
    std::vector<cpplib::TCRefPtr<Value>> names;
    std::vector<cpplib::TCRefPtr<Value>> values;
    for (;;) {
        nextToken();
        // A token that is not a name skips the pair, so a comma may stand anywhere between
        // members, as in {,"a":1,,}. Names and values are pushed in pairs, repeated names
        // included, so both vectors keep equal lengths and matching indexes.
        if (m_tokenKind == String) {
            names.push_back(StringValue::create(decodeString()));
            nextToken();
            if (m_tokenKind != Colon)
                fail(m_position);
            nextToken();
            values.push_back(readValue(depth));
        }
        if (m_tokenKind == CloseBrace)
            break;
        if (m_tokenKind != Comma)
            fail(m_position);
    }
    nextToken();
    return RecordValue::create(values.data(), names.data(), int32_t(values.size()));
}

std::wstring JSONParser::decodeString() const
{
    const wchar_t* p = m_text + m_tokenStart + 1;
    const wchar_t* const end = m_text + m_tokenStart + m_tokenLength - 1;
    CodePointSink sink(size_t(end - p));
    while (p < end) {
        const wchar_t* const plain = p;
        while (p < end && CodePointSink::isPlain(*p))
            ++p;
        if (p != plain)
            sink.addPlain(plain, p);
        if (p == end)
            break;
        // What stops a plain run is a backslash, a surrogate or a value out of range; the sink
        // sorts out the last two.
        uint32_t c = uint32_t(*p++);
        if (c == L'\\') {
            switch (*p++) {
            case L'"': c = L'"'; break;
            case L'/': c = L'/'; break;
            case L'\\': c = L'\\'; break;
            case L'b': c = 8; break;
            case L'f': c = 12; break;
            case L'n': c = 10; break;
            case L'r': c = 13; break;
            case L't': c = 9; break;
            case L'u':
                c = 0;
                for (int k = 0; k < 4; ++k)
                    c = c * 16 + uint32_t(hexDigitValue(*p++));
                break;
            default: fail(m_position);
            }
        }
        sink.add(c);
    }
    return sink.finish();
}

cpplib::TCRefPtr<Value> JSONParser::convertNumber() const
{
    const wchar_t* p = m_text + m_tokenStart;
    const wchar_t* const end = p + m_tokenLength;
    const bool negative = *p == L'-';
    if (negative)
        ++p;
    const wchar_t* const integerBegin = p;
    while (p < end && isDigit(*p))
        ++p;
    const wchar_t* const integerEnd = p;
    const wchar_t* fractionBegin = p;
    if (p < end && *p == L'.')
        fractionBegin = ++p;
    while (p < end && isDigit(*p))
        ++p;
    const wchar_t* const fractionEnd = p;
    const wchar_t* exponentSign = nullptr;
    const wchar_t* exponentBegin = p;
    if (p < end) { // 'e' or 'E'
        ++p;
        if (p < end && (*p == L'+' || *p == L'-'))
            exponentSign = p++;
        exponentBegin = p;
    }

    // "1.0" and "5e0" are integers by this test; "1e2" is not and becomes the real 100.
    if (allZeros(fractionBegin, fractionEnd) && allZeros(exponentBegin, end)) {
        // An integer, unless it does not fit in 64 bits: then it is read as a real. Positive
        // values above the signed range are kept as unsigned integers (addresses, for one).
        const uint64_t limit = negative ? uint64_t(1) << 63 : std::numeric_limits<uint64_t>::max();
        uint64_t magnitude = 0;
        bool fits = true;
        for (const wchar_t* d = integerBegin; d != integerEnd && fits; ++d) {
            const unsigned digit = unsigned(*d - L'0');
            // Tests magnitude * 10 + digit <= limit without overflowing. With the unsigned limit
            // 18446744073709551615 and magnitude 1844674407370955161, a last digit 5 fits and 6
            // does not. A magnitude that wraps below is not used, as the loop ends.
            fits = magnitude <= (limit - digit) / 10;
            magnitude = magnitude * 10 + digit;
        }
        if (fits && !negative && magnitude > uint64_t(std::numeric_limits<int64_t>::max()))
            return NumberValue::createUnsigned(magnitude);
        // Negating in unsigned arithmetic also covers -9223372036854775808, whose magnitude does
        // not fit in int64_t.
        if (fits)
            return NumberValue::create(negative ? int64_t(0 - magnitude) : int64_t(magnitude));
    }

    // The scanned token, minus an empty fraction or exponent, is valid C decimal syntax.
    // Out-of-range magnitudes come back as infinity or zero.
    std::string decimal;
    decimal.reserve(m_tokenLength + 1);
    if (negative)
        decimal += '-';
    decimal.append(integerBegin, integerEnd);
    // An empty fraction or exponent is dropped with its mark: "1.e5" becomes "1e5" and "2.5e+"
    // becomes "2.5".
    if (fractionEnd != fractionBegin) {
        decimal += '.';
        decimal.append(fractionBegin, fractionEnd);
    }
    if (end != exponentBegin) {
        decimal += 'e';
        if (exponentSign)
            decimal += char(*exponentSign);
        decimal.append(exponentBegin, end);
    }
    return RealValue::create(parseDecimal(decimal));
}

} // namespace cpprestlib
