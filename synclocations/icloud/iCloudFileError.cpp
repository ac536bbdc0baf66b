/*
 * Turns system error numbers into error objects, and error objects into text that is never empty.
 */
#include "synclocations/icloud/iCloudFileError.h"

#include <cstring>

ErrorObject iCloudFileError(int errorNumber)
{
    char buffer[256];
    // The returned pointer is used, not buffer: the GNU strerror_r may return a fixed string and
    // leave buffer unfilled.
    const QString text = errorNumber ? QString::fromLocal8Bit(strerror_r(errorNumber, buffer, sizeof buffer))
                                     : QStringLiteral("Unknown Error");
    return ErrorObject(QStringLiteral("NSPOSIXErrorDomain"), errorNumber,
                       {{ErrorObject::localizedDescriptionKey, text}});
}

std::wstring iCloudErrorText(const std::optional<ErrorObject>& error)
{
    const QString text = error ? error->localizedDescription() : QString();
    return text.isEmpty() ? std::wstring(L"Unknown Error") : text.toStdWString();
}
