/*
 * Formats diagnostic text into the stream's own log.
 */
#include "base/posix/PosixDebugLoggerStream.h"

namespace platformlibposix {

void PosixDebugLoggerStream::printf(const wchar_t* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    m_log.print(format, arguments);
    va_end(arguments);
}

void PosixDebugLoggerStream::writeUnitsHex(const uint16_t* units, size_t count)
{
    // A null array writes nothing. Without padding, units 0x1 and 0x23 come out as 123.
    for (size_t i = 0; units && i < count; ++i)
        m_log.print(L"%x", static_cast<unsigned>(units[i]));
}

} // namespace platformlibposix
