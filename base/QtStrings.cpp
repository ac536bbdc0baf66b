#include "base/QtStrings.h"

QString wideToQString(const wchar_t* text)
{
    if (!text) return QString();
    return QString::fromWCharArray(text);
}

QString utf16ToQString(const char16_t* text)
{
    if (!text) return QString();
    return QString::fromUtf16(text);
}

std::wstring wideCString(const QString& string) { return string.toStdWString(); }
