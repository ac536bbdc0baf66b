/*
 * Writes "&" and characters above U+10000 as decimal references and reads them back. Encoding
 * tests each character on its own; decoding tries a reference at each "&" and copies the character
 * unchanged when none can be read there.
 */
#include "base/CharacterReferences.h"

#include <cstdint>

namespace {

// "&" must be encoded too, or a literal "&#65;" would come back as "A". It is written "&#38;#65;"
// and decodes to the original.
bool needsReference(wchar_t c) { return c == L'&' || static_cast<uint32_t>(c) > 0x10000; }

// The character of the reference starting at text[at] ("&#"), and the length of the reference.
bool readReference(const std::wstring& text, size_t at, wchar_t& character, size_t& length)
{
    if (text.compare(at, 2, L"&#") != 0)
        return false;
    size_t i = at + 2;
    uint32_t value = 0;
    while (i < text.size() && text[i] >= L'0' && text[i] <= L'9') {
        value = value * 10 + static_cast<uint32_t>(text[i] - L'0');
        // Checked after each digit, so the value stays far below the 32-bit limit however many
        // digits follow.
        if (value > 0x10FFFF)
            return false;
        ++i;
    }
    if (i == at + 2 || i >= text.size() || text[i] != L';')
        return false;
    if (value == 0 || (value >= 0xD800 && value <= 0xDFFF))
        return false;
    character = static_cast<wchar_t>(value);
    length = i + 1 - at;
    return true;
}

} // namespace

std::wstring encodeCharacterReferences(const std::wstring& text)
{
    bool any = false;
    for (wchar_t c : text)
        any = any || needsReference(c);
    if (!any)
        return text;

    std::wstring result;
    result.reserve(text.size() + 16);
    for (wchar_t c : text) {
        if (needsReference(c)) {
            result += L"&#";
            result += std::to_wstring(static_cast<uint32_t>(c));
            result += L';';
        } else {
            result += c;
        }
    }
    return result;
}

std::wstring decodeCharacterReferences(const std::wstring& text)
{
    std::wstring result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        wchar_t character = 0;
        size_t length = 0;
        if (text[i] == L'&' && readReference(text, i, character, length)) {
            result += character;
            // Goes on after the whole reference, so a decoded "&" is never read as the start of
            // another one.
            i += length;
        } else {
            result += text[i++];
        }
    }
    return result;
}
