#pragma once
#include "base/CodePageTable.h"

// Conversions between wide text and the bytes of a code page, through iconv.
// A negative source length means NUL-terminated: the terminator is then counted in the result
// and written. A length of 0 or more takes at most that many units, stopping at a NUL (which is
// then counted as the terminator). With no destination or a capacity of 0 the result is the size
// needed. A destination is always terminated; when the whole text does not fit, it holds the
// characters that do and the result is 0. A source that cannot be read gives 0.

// Wide characters the code page cannot represent become "?"; values that are no character make
// the source unreadable.
int wideToCodePage(const CodePage& codePage, const wchar_t* wide, int length, char* destination, int capacity);
int codePageToWide(const CodePage& codePage, const char* text, int length, wchar_t* destination, int capacity);

// The code page of the user's language as the C-style functions choose it.
const CodePage& codePageOfUserLanguage();

// Code page 65001 is UTF-8; any other value means the code page of the user's language.
// The flags are accepted and ignored.
int multiByteToWide(int codePage, unsigned flags, const char* text, int length, wchar_t* destination, int capacity);
int wideToMultiByte(int codePage, unsigned flags, const wchar_t* wide, int length, char* destination, int capacity);
