#pragma once
#include <string>

namespace DBWallet {

// The texts of the category document (names, icon names, template names) are stored in the code
// page of the user's language. So that no character is lost there, a character the code page
// cannot represent is written as a decimal character reference "&#N;", and so is every "&" of
// such a text (and of a text that would otherwise read back as a reference). An icon name
// beginning with "unicode:" always has its characters above U+10000 and its "&" written that way.
// A text that needs none of this is stored exactly as it is.
std::wstring encodeCategoryText(const std::wstring& text);
// Turns the references back into characters.
std::wstring decodeCategoryText(const std::wstring& text);

} // namespace DBWallet
