#pragma once
#include <QString>
#include <string>

// Bridges between the core's texts and the application layer's QString.

// A NUL-terminated wide text (UTF-32); values that are no character become U+FFFD.
QString wideToQString(const wchar_t* text);
// A NUL-terminated UTF-16 text.
QString utf16ToQString(const char16_t* text);
// The string as wide text; empty for a null string.
std::wstring wideCString(const QString& string);
// Overwrites the characters of a string that held a secret and empties it. A string whose
// characters are shared with another is only emptied: the last holder wipes them.
void wipeString(QString& text);
