#pragma once

// Case-insensitive comparisons that fold A-Z only, so every machine and locale orders names the
// same way. Results are -1, 0 or 1; a text that ends first sorts first; a null text sorts before
// any text and two nulls are equal. UTF-16 sides are compared by code point (pairs joined).
int wcsCompareNoCase(const wchar_t* a, const wchar_t* b);
// Stops with 0 after n equal characters.
int wcsCompareNoCaseN(const wchar_t* a, const wchar_t* b, unsigned long n);
int compareWideUtf16NoCase(const wchar_t* wide, const char16_t* utf16);
int compareUtf16WideNoCase(const char16_t* utf16, const wchar_t* wide);
int compareUtf16NoCase(const char16_t* a, const char16_t* b);

// The fold used above: A-Z to a-z, every other value unchanged.
constexpr unsigned long foldAsciiCase(unsigned long c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
