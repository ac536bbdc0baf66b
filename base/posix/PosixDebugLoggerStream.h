#pragma once
#include "base/DebugLogger.h"
#include "base/posix/DebugLog.h"

namespace platformlibposix {

// A debug-log stream: wide diagnostic text to a file of its own, open for the stream's life.
class PosixDebugLoggerStream : public cpplib::DebugLoggerStream {
public:
    PosixDebugLoggerStream(const wchar_t* name, bool append) { m_log.open(name, append); }

    void printf(const wchar_t* format, ...) override;
    void writeChars(const wchar_t* chars, size_t count) override { m_log.writeRaw(chars, count); }
    // Each unit in lowercase hexadecimal, without separators.
    void writeUnitsHex(const uint16_t* units, size_t count) override;

private:
    DebugLog m_log;
};

} // namespace platformlibposix
