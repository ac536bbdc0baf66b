#pragma once
#include "base/CRefCount.h"
#include "base/TCRefPtr.h"

#include <cstddef>
#include <cstdint>

namespace cpplib {

// Diagnostic text to a log file of its own.
class DebugLoggerStream : public CRefCount {
public:
    virtual void printf(const wchar_t* format, ...) = 0;
    virtual void writeChars(const wchar_t* chars, size_t count) = 0;
    virtual void writeUnitsHex(const uint16_t* units, size_t count) = 0;
};

class DebugLogger : public CRefCount {
public:
    // A stream to the log file of that name; with `append` the file is added to, else emptied.
    virtual TCRefPtr<DebugLoggerStream> createStream(const wchar_t* name, bool append) = 0;
    virtual void write(const wchar_t* message) = 0;
};

} // namespace cpplib
