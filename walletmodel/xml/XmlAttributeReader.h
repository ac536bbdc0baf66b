#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <optional>
#include <string>

// Reads the attributes of one element of an imported document. Attributes in a namespace are not
// the document's own and are not seen.
class XmlAttributeReader {
public:
    explicit XmlAttributeReader(const xmlNode* element) : m_element(element) {}

    bool has(const char* name) const;
    // The value as UTF-8; none when the attribute is absent.
    std::optional<std::string> utf8(const char* name) const;
    // The value as wide text; none when the attribute is absent.
    std::optional<std::wstring> text(const char* name) const;

private:
    const xmlNode* m_element;
};

// Numbers of the document, each the whole value but for blanks around it.
// Hexadecimal digits with an optional "0x"; false when the value exceeds `max`.
bool parseHexNumber(const std::string& text, uint64_t max, uint64_t& value);
// Decimal with an optional sign, within [min, max].
bool parseDecimalNumber(const std::string& text, int64_t min, int64_t max, int64_t& value);
// Eight 16-bit words written as one run of 32 hexadecimal digits after "0x" (the password and
// card hashes).
bool parseHashWords(const std::string& text, uint16_t words[8]);
// Compares A-Z without regard to case.
bool equalsIgnoringCase(const std::string& text, const std::string& word);
// "true" or "false", compared without regard to case unless `exact`; none for anything else.
std::optional<bool> parseXmlBoolean(const std::string& text, bool exact = false);
