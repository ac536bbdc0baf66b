/*
 * Makes a new stream for each request and returns it as a counted reference.
 */
#include "base/posix/PosixDebugLogger.h"

#include "base/posix/PosixDebugLoggerStream.h"

namespace platformlibposix {

cpplib::TCRefPtr<cpplib::DebugLoggerStream> PosixDebugLogger::createStream(const wchar_t* name, bool append)
{
    return new PosixDebugLoggerStream(name, append);
}

} // namespace platformlibposix
