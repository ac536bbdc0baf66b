#pragma once
#include <string>

// Conversions between UTF-8, UTF-16 (char16_t) and wide text (wchar_t, one UTF-32 code point
// each). Lengths of -1 mean NUL-terminated input. Capacities count destination units including
// the terminator: when it is above 0 the destination is always terminated. A null destination
// only counts. Counts exclude the terminator.

// Strict UTF-8: overlong forms, surrogates, values above 0x10FFFF and cut sequences are errors.
// Characters beyond capacity - 1 are neither written nor counted, but the rest is still checked.
// False on an error; what came before it is written and terminated.
bool utf8ToWide(const char* bytes, int length, wchar_t* destination, int capacity, int* count);
// Empty when the input is not valid UTF-8.
std::wstring utf8ToWString(const char* bytes, int length = -1);
// Assigns the converted text; leaves `text` unchanged when the input is invalid or empty.
bool assignUtf8ToWString(const char* bytes, int length, std::wstring& text);

// False at a surrogate or a value above 0x10FFFF (conversion stops there). A character that does
// not fit is still counted, so the count is the size needed; bytes are written only while whole
// characters and the terminator fit.
bool wideToUtf8(const wchar_t* wide, int length, char* destination, int capacity, int* count);
// Empty when the text holds a value that is not a character.
std::string wideToUtf8String(const wchar_t* wide, int length = -1);

// Surrogate pairs are joined; an unpaired surrogate is an error (false).
bool convertUtf16ToWide(const char16_t* utf16, int length, wchar_t* destination, int capacity, int* count);
bool utf16ToWide(wchar_t* destination, int capacity, const char16_t* utf16);
// Empty when the text is empty or not valid UTF-16.
std::wstring utf16ToWString(const char16_t* utf16);

// Never fails. A pair is written only when both units and the terminator fit, so a pair is never
// split; a value that is no character becomes U+FFFD.
bool convertWideToUtf16(const wchar_t* wide, int length, char16_t* destination, int capacity, int* count);
bool wideToUtf16(char16_t* destination, int capacity, const wchar_t* wide);
std::u16string wideToU16String(const wchar_t* wide);

// Units before the terminator.
size_t utf16Length(const char16_t* utf16);

// Paths for system calls: UTF-8 of at most 1023 bytes, values that are no character become "?".
// A longer path is refused (false, errno = ENAMETOOLONG) rather than cut, since a cut path names
// another file.
constexpr int kMaxPathBytes = 1023;
bool wideToPath(const wchar_t* wide, std::string& path);
