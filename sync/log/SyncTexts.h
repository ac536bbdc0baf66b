#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

namespace Sync {

// Parts of a message are formatted into this many wide characters: longer output is cut to
// kFormattedPartSize - 1 characters.
constexpr unsigned long kFormattedPartSize = 1024;

// printf-style wide formatting in the "UTF-8" C locale, cut to size - 1 characters. A null
// format gives an empty text.
std::wstring formatTextV(const wchar_t* format, va_list arguments, unsigned long size = kFormattedPartSize);
std::wstring formatText(const wchar_t* format, ...);

// The localized text of a resource key of the "Sync" table; empty when it has none.
std::wstring resourceText(const wchar_t* key);
// A card as messages name it: the card "Visa", or a card without a name; with a capital first
// letter at the start of a sentence.
std::wstring cardReference(const std::wstring& name, bool startsSentence = false);
// A category likewise: the category "Bank", or a category without a name.
std::wstring categoryReference(const std::wstring& name);
// The system's text of an error number.
std::wstring platformErrorText(int error);
// The text of a wallet database result code; false when the code has none.
bool findDatabaseErrorText(uint32_t code, std::wstring& text);

} // namespace Sync
