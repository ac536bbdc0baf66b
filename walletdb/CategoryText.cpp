#include "walletdb/CategoryText.h"

#include "base/CharacterReferences.h"
#include "base/PlatformFactory.h"

#include <cstdint>
#include <map>

namespace DBWallet {

namespace {

const std::wstring kUnicodeIconPrefix = L"unicode:";

// Whether the user's code page holds the character: it must come back unchanged from a round
// trip. Without a character service texts are stored as UTF-8, which holds every character.
class CodePageCheck {
public:
    CodePageCheck() : m_chars(GetPlatform()->getCharSystem()) {}

    bool holds(wchar_t c)
    {
        const auto value = static_cast<uint32_t>(c);
        if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
        if (value < 0x80 || !m_chars)
            return true;
        auto known = m_known.find(c);
        if (known != m_known.end())
            return known->second;
        const wchar_t one[2] = {c, 0};
        char bytes[16] = {};
        const int length = m_chars->wideToMultiByte(one, 1, bytes, int(sizeof bytes));
        wchar_t back[4] = {};
        const bool held = length > 0 && m_chars->multiByteToWide(bytes, length, back, 4) == 1 && back[0] == c;
        m_known.emplace(c, held);
        return held;
    }

private:
    cpplib::TCRefPtr<cpplib::CharSystem> m_chars;
    std::map<wchar_t, bool> m_known;
};

std::wstring reference(wchar_t c) { return L"&#" + std::to_wstring(static_cast<uint32_t>(c)) + L";"; }

} // namespace

std::wstring encodeCategoryText(const std::wstring& text)
{
    const bool unicodeIcon = text.compare(0, kUnicodeIconPrefix.size(), kUnicodeIconPrefix) == 0;
    const std::wstring source = unicodeIcon ? encodeCharacterReferences(text) : text;
    CodePageCheck codePage;
    bool escape = !unicodeIcon && decodeCharacterReferences(source) != source;
    for (size_t i = 0; i < source.size() && !escape; ++i)
        escape = !codePage.holds(source[i]);
    if (!escape)
        return source;

    std::wstring escaped;
    escaped.reserve(source.size() + 16);
    for (wchar_t c : source) {
        // The "&" of references already made stays; any other "&" is itself referenced.
        if ((c == L'&' && !unicodeIcon) || !codePage.holds(c))
            escaped += reference(c);
        else
            escaped += c;
    }
    return escaped;
}

std::wstring decodeCategoryText(const std::wstring& text) { return decodeCharacterReferences(text); }

} // namespace DBWallet
