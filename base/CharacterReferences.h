#pragma once
#include <string>

// Category names keep characters beyond the 16-bit range, and "&", as "&#" decimal ";".
// Every character above U+10000 (U+10000 itself is left as it is) and every "&" is written as a
// reference; the rest is copied.
std::wstring encodeCharacterReferences(const std::wstring& text);
// Turns every "&#" digits ";" that names a character back into it; anything else, including a
// reference to NUL, a surrogate or a value above U+10FFFF, stays as written.
std::wstring decodeCharacterReferences(const std::wstring& text);
