#pragma once

namespace nightjar {
struct ReportWriter;
}

// Writes the current session of the run-context record into the crash report's user section:
// "id", "startedAt" (seconds since 2001), "handledCount" and "unhandledCount" counting the crash
// being written. Crash-time code: it only reads the record.
void NightjarSessionWriteCrashReport(const nightjar::ReportWriter* writer);
