#pragma once
#include "base/DebugLogger.h"

namespace platformlibposix {

// Hands out debug-log streams; its own write outputs nothing.
class PosixDebugLogger : public cpplib::DebugLogger {
public:
    cpplib::TCRefPtr<cpplib::DebugLoggerStream> createStream(const wchar_t* name, bool append) override;
    void write(const wchar_t*) override {}
};

} // namespace platformlibposix
