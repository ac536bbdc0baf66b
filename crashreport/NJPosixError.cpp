#include "crashreport/NJPosixError.h"

#include <cstring>

ErrorObject njPosixError(int errorNumber)
{
    return ErrorObject(QStringLiteral("NSPOSIXErrorDomain"), errorNumber,
                       {{ErrorObject::localizedDescriptionKey, QString::fromLocal8Bit(strerror(errorNumber))}});
}
