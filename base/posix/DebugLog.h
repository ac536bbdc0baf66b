#pragma once
#include <cstdarg>
#include <cstdio>

namespace platformlibposix {

// One debug-log file in the debug-log folder. Opening and closing hold the process's debug-log
// mutex. A file that cannot be opened leaves the log silent.
class DebugLog {
public:
    // Longer output is cut to kLineSize - 1 characters and marked "[OutputTruncated]".
    static constexpr int kLineSize = 1024;

    DebugLog() = default;
    DebugLog(const DebugLog&) = delete;
    DebugLog& operator=(const DebugLog&) = delete;
    ~DebugLog() { close(); }

    // With `append` the file is added to (made when missing); without it, emptied.
    void open(const wchar_t* name, bool append);
    // Formats and writes as UTF-8; adds no line end.
    void print(const wchar_t* format, va_list arguments);
    void print(const wchar_t* format, ...);
    // Writes the characters as they are in memory, four bytes each.
    void writeRaw(const wchar_t* characters, size_t count);
    void close();

private:
    std::FILE* m_file = nullptr;
    bool m_holdsMutex = false;
};

} // namespace platformlibposix
