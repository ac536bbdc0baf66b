#include "walletmodel/xml/XmlAttributeWriter.h"

#include "base/UnicodeConversions.h"
#include "walletmodel/xml/WltXmlConverter.h"

#include <cstdarg>
#include <cstdio>

bool isXmlText(const wchar_t* text)
{
    for (const wchar_t* c = text; c && *c; ++c) {
        const uint32_t code = uint32_t(*c);
        const bool allowed = code == 0x09 || code == 0x0A || code == 0x0D || (code >= 0x20 && code <= 0xD7FF) ||
                             (code >= 0xE000 && code <= 0xFFFD);
        if (!allowed)
            return false;
    }
    return true;
}

XmlAttributeWriter::XmlAttributeWriter(xmlNode* element, const wchar_t* kind, const wchar_t* itemName)
    : m_element(element), m_kind(kind), m_itemName(itemName ? itemName : L"[unknown]")
{}

void XmlAttributeWriter::name(const wchar_t* value)
{
    if (!isXmlText(value))
        throw WltXmlConverter::Exception(L"Wallet contains an invalid unicode character in the name for %ls", m_kind);
    put("name", wideToUtf8String(value ? value : L""));
}

void XmlAttributeWriter::text(const char* attribute, const wchar_t* value)
{
    if (!isXmlText(value))
        throw WltXmlConverter::Exception(L"Wallet contains an invalid unicode character in a text field for %ls.  "
                                         L"Unable to create the attribute \"%s\" for \"%ls\".",
                                         m_kind, attribute, m_itemName);
    put(attribute, wideToUtf8String(value ? value : L""));
}

void XmlAttributeWriter::textOrEmpty(const char* attribute, const wchar_t* value)
{
    put(attribute, isXmlText(value) ? wideToUtf8String(value ? value : L"") : std::string());
}

void XmlAttributeWriter::boolean(const char* attribute, bool value) { put(attribute, value ? "true" : "false"); }

void XmlAttributeWriter::ascii(const char* attribute, const char* value) { put(attribute, value); }

void XmlAttributeWriter::decimal(const char* attribute, int64_t value) { put(attribute, std::to_string(value)); }

void XmlAttributeWriter::format(const char* attribute, const char* format, ...)
{
    char buffer[64];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    put(attribute, buffer);
}

void XmlAttributeWriter::put(const char* attribute, const std::string& utf8)
{
    if (!xmlNewProp(m_element, BAD_CAST attribute, BAD_CAST utf8.c_str()))
        throw WltXmlConverter::Exception(L"Unable to create the attribute \"%s\" for \"%ls\".", attribute, m_itemName);
}
