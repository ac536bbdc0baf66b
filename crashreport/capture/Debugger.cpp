/*
 * Looks for a tracer in the kernel's status text; an unreadable file or missing field counts as
 * none.
 */
#include "crashreport/capture/Debugger.h"

#include "crashreport/capture/ProcFile.h"

#include <cstring>

namespace nightjar {

bool isDebuggerAttached()
{
    char status[8192];
    if (readSmallFile("/proc/self/status", status, sizeof status) <= 0)
        return false;
    // The newline ties the match to a line's start.
    const char* field = strstr(status, "\nTracerPid:");
    uint64_t tracer = 0;
    return field && parseDecimal(field + strlen("\nTracerPid:"), &tracer) && tracer != 0;
}

} // namespace nightjar
