#include "walletmodel/xml/XmlAttributeReader.h"

#include "base/NoCaseCompare.h"
#include "base/UnicodeConversions.h"
#include "walletmodel/xml/XmlPointers.h"

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// The text without the blanks around it.
std::string trimmed(const std::string& text)
{
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.substr(begin, end - begin);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool XmlAttributeReader::has(const char* name) const
{
    return xmlHasNsProp(const_cast<xmlNode*>(m_element), BAD_CAST name, nullptr) != nullptr;
}

std::optional<std::string> XmlAttributeReader::utf8(const char* name) const
{
    const XmlCharPtr value(xmlGetNoNsProp(m_element, BAD_CAST name));
    if (!value)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(value.get()));
}

std::optional<std::wstring> XmlAttributeReader::text(const char* name) const
{
    const std::optional<std::string> value = utf8(name);
    if (!value)
        return std::nullopt;
    return utf8ToWString(value->c_str(), int(value->size()));
}

bool parseHexNumber(const std::string& text, uint64_t max, uint64_t& value)
{
    const std::string digits = trimmed(text);
    size_t position = digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X') ? 2 : 0;
    if (position == digits.size())
        return false;
    uint64_t result = 0;
    for (; position < digits.size(); ++position) {
        const int digit = hexDigit(digits[position]);
        if (digit < 0 || result > (max >> 4))
            return false;
        result = result << 4 | uint64_t(digit);
        if (result > max)
            return false;
    }
    value = result;
    return true;
}

bool parseHashWords(const std::string& text, uint16_t words[8])
{
    const std::string digits = trimmed(text);
    constexpr size_t kDigits = 32;
    if (digits.size() != kDigits + 2 || digits[0] != '0' || (digits[1] != 'x' && digits[1] != 'X'))
        return false;
    for (size_t i = 0; i < kDigits; ++i)
        if (hexDigit(digits[2 + i]) < 0)
            return false;
    for (size_t word = 0; word < 8; ++word) {
        uint16_t value = 0;
        for (size_t i = 0; i < 4; ++i)
            value = uint16_t(value << 4 | hexDigit(digits[2 + 4 * word + i]));
        words[word] = value;
    }
    return true;
}

bool parseDecimalNumber(const std::string& text, int64_t min, int64_t max, int64_t& value)
{
    const std::string digits = trimmed(text);
    size_t position = 0;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (!digits.empty() && (digits[0] == '-' || digits[0] == '+'))
        position = 1;
    if (position == digits.size())
        return false;
    // Large enough for every bound the document uses; longer numbers are out of range anyway.
    constexpr uint64_t limit = uint64_t(1) << 62;
    uint64_t magnitude = 0;
    for (; position < digits.size(); ++position) {
        const char c = digits[position];
        if (c < '0' || c > '9')
            return false;
        magnitude = magnitude * 10 + uint64_t(c - '0');
        if (magnitude > limit)
            return false;
    }
    const int64_t result = negative ? -int64_t(magnitude) : int64_t(magnitude);
    if (result < min || result > max)
        return false;
    value = result;
    return true;
}

bool equalsIgnoringCase(const std::string& text, const std::string& word)
{
    if (text.size() != word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (foldAsciiCase((unsigned char)text[i]) != foldAsciiCase((unsigned char)word[i]))
            return false;
    return true;
}

std::optional<bool> parseXmlBoolean(const std::string& text, bool exact)
{
    const auto same = [&](const char* word) { return exact ? text == word : equalsIgnoringCase(text, word); };
    if (same("true"))
        return true;
    if (same("false"))
        return false;
    return std::nullopt;
}
