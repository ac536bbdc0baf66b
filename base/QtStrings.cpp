/*
 * Converts NUL-terminated texts to QString and back, and clears a QString's buffer before letting
 * it go.
 */
#include "base/QtStrings.h"

#include "base/SecureWipe.h"

QString wideToQString(const wchar_t* text)
{
    if (!text)
        return QString();
    return QString::fromWCharArray(text);
}

QString utf16ToQString(const char16_t* text)
{
    if (!text)
        return QString();
    return QString::fromUtf16(text);
}

std::wstring wideCString(const QString& string) { return string.toStdWString(); }

void wipeString(QString& text)
{
    // On a shared string data() would detach and only a fresh copy would be wiped. The whole
    // capacity is covered because a longer earlier text may remain past the end.
    if (text.isDetached() && text.capacity() > 0)
        cpplib::secureWipe(text.data(), size_t(text.capacity()) * sizeof(QChar));
    text = QString();
}
