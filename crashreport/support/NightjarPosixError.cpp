/*
 * Wraps an errno value, which the caller must save before another call overwrites it.
 */
#include "crashreport/support/NightjarPosixError.h"

#include <cstring>

ErrorObject nightjarPosixError(int errorNumber)
{
    return ErrorObject(QStringLiteral("NSPOSIXErrorDomain"), errorNumber,
                       {{ErrorObject::localizedDescriptionKey, QString::fromLocal8Bit(strerror(errorNumber))}});
}
