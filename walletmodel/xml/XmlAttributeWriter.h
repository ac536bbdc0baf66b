#pragma once
#include <libxml/tree.h>

#include <cstdint>
#include <string>

// The characters a text of the wallet's XML may hold: TAB, LF, CR, U+0020 to U+D7FF and U+E000 to
// U+FFFD. Characters above U+FFFF are refused as well, as the documents' other readers expect.
bool isXmlText(const wchar_t* text);

// Writes the attributes of one element of an exported document, in the order of the calls. A text
// that holds a character isXmlText refuses stops the export with an exception naming the kind of
// item ("wallet", "category" or "card") and the item.
class XmlAttributeWriter {
public:
    // A null item name shows as "[unknown]".
    XmlAttributeWriter(xmlNode* element, const wchar_t* kind, const wchar_t* itemName);

    // The item's "name".
    void name(const wchar_t* value);
    void text(const char* attribute, const wchar_t* value);
    // An unusable text is written empty.
    void textOrEmpty(const char* attribute, const wchar_t* value);
    // "true" or "false".
    void boolean(const char* attribute, bool value);
    void ascii(const char* attribute, const char* value);
    void decimal(const char* attribute, int64_t value);
    // printf-style, for the numbers written in hexadecimal.
    void format(const char* attribute, const char* format, ...) __attribute__((format(printf, 3, 4)));

private:
    void put(const char* attribute, const std::string& utf8);

    xmlNode* m_element;
    const wchar_t* m_kind;
    const wchar_t* m_itemName;
};
