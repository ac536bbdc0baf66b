#pragma once

#include <cstdint>

namespace nightjar {

struct CrashContext;

// The operations handed to the report's sections and to the client's on-crash callback, in
// this slot order. Every add and begin operation takes the element's name first (ignored inside
// arrays). Allocation-free.
struct ReportWriter {
    void (*addBooleanElement)(const ReportWriter* writer, const char* name, bool value);
    void (*addFloatingPointElement)(const ReportWriter* writer, const char* name, double value);
    void (*addIntegerElement)(const ReportWriter* writer, const char* name, int64_t value);
    void (*addUIntegerElement)(const ReportWriter* writer, const char* name, uint64_t value);
    void (*addStringElement)(const ReportWriter* writer, const char* name, const char* value);
    void (*addTextFileElement)(const ReportWriter* writer, const char* name, const char* filePath);
    void (*addJSONFileElement)(const ReportWriter* writer, const char* name, const char* filePath);
    void (*addDataElement)(const ReportWriter* writer, const char* name, const char* value, int length);
    void (*beginDataElement)(const ReportWriter* writer, const char* name);
    void (*appendDataElement)(const ReportWriter* writer, const char* value, int length);
    void (*endDataElement)(const ReportWriter* writer);
    void (*addUUIDElement)(const ReportWriter* writer, const char* name, const unsigned char* uuid);
    void (*addJSONElement)(const ReportWriter* writer, const char* name, const char* json);
    void (*beginObject)(const ReportWriter* writer, const char* name);
    void (*beginArray)(const ReportWriter* writer, const char* name);
    void (*endContainer)(const ReportWriter* writer);
    void* context; // the JSON encoder's context
};

// The last member of every report, written after everything else: a report that does not end with
// it was cut short, whatever its last character.
constexpr char kReportEndMarker[] = "end_of_report";

// Writes the standard report to path, into the room reserved for it where there is one. A file
// that already exists is left alone. 0 when the report names the crash (the rest may have been
// cut short); otherwise the errno of what kept it from the file. A file that holds nothing of the
// crash is removed when the crash-state file can say why (crashStateKept); otherwise it is left
// empty, the one trace from which the next start learns of the crash.
int writeStandardReport(CrashContext* context, const char* path, bool crashStateKept = true);
// Crash time, when the handler has waited too long: the standard report being written keeps what
// it got to (the buffer is written out and the file cut there; the next start completes a cut
// report). False when none is being written.
bool finishReportUnderway();
// Writes the minimal report, for a crash inside the crash handler.
void writeMinimalReport(CrashContext* context, const char* path);

// The names the reports use for Linux signals and their codes; nullptr when there is none.
const char* signalName(int signal);
const char* signalCodeName(int signal, int code);

} // namespace nightjar
