#pragma once
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <locale.h>

// Bounded copies: at most n characters are copied and character n - 1 is always NUL (n = 0
// copies nothing).
void boundedWcsCopy(wchar_t* destination, unsigned long n, const wchar_t* source);
void boundedWcsCopy(char16_t* destination, unsigned long n, const char16_t* source);
// Appends at most n - 1 - current length characters; nothing when the destination is full.
void boundedWcsCat(wchar_t* destination, unsigned long n, const wchar_t* source);

// Reads ASCII digits into value (0 when there are none; digits beyond 64 bits wrap) and returns
// the position after them.
const wchar_t* parseUnsignedDecimal(const wchar_t* text, uint64_t& value);

// swprintf into a bounded buffer in a "UTF-8" C locale, so narrow "%s" arguments are read as
// UTF-8 whatever the process locale. Always terminated; -1 when the text was cut or the format
// failed, else the characters written.
int formatWide(wchar_t* destination, unsigned long size, const wchar_t* format, ...);
int formatWideV(wchar_t* destination, unsigned long size, const wchar_t* format, va_list arguments);
// A C locale with "UTF-8" characters, made once and kept for the process.
locale_t getUtf8Locale();

// atoi of the text's UTF-8 form.
int wideToInt(const wchar_t* text);
// The strerror text of an error number as a new wide array; the caller frees it with delete[].
wchar_t* strerrorWide(int error);
// asctime of a calendar time as wide text in a buffer of this thread; null when it cannot be
// made (a year beyond four digits, for example).
const wchar_t* asctimeWide(const struct tm* time);
