#pragma once
#include <cstddef>

namespace Sync {

// One debug line "category: text" (UTF-8), with `length` bytes of data appended (up to a zero
// byte). Line feeds and carriage returns become blanks. The line is printed as "DEBUGLOG: line"
// on standard output and, when the WriteLogToTandrel flag is set, appended with the local time to
// "kestrin_log.txt" in the sync folder.
void debugLogWithData(const char* category, const char* text, const void* data, size_t length);
void debugLog(const char* category, const char* text);

} // namespace Sync
