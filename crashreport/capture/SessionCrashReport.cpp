/*
 * Writes the running session into a crash report, reading the run-context record and passing each
 * value to the writer. Without a record, a session id or a positive start time it adds nothing.
 */
#include "crashreport/capture/SessionCrashReport.h"

#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/capture/ReportWriter.h"

void NightjarSessionWriteCrashReport(const nightjar::ReportWriter* writer)
{
    const NightjarRunContext* context = nightjarRunContext;
    // Written as !(x > 0) so that a NaN start time is turned away too.
    if (!context || context->sessionId[0] == '\0' || !(context->sessionStartTime > 0))
        return;
    char id[sizeof context->sessionId];
    for (size_t i = 0; i < sizeof id; ++i)
        id[i] = context->sessionId[i];
    id[sizeof id - 1] = '\0';
    writer->addStringElement(writer, "id", id);
    // Sixteen digits: the report's usual seven would move a start near 7.5e8 s by up to a minute.
    char start[40];
    nightjar::formatFloatingPoint(context->sessionStartTime, 16, start, sizeof start);
    writer->addJSONElement(writer, "startedAt", start);
    writer->addUIntegerElement(writer, "handledCount", context->handledCount);
    // The stored count leaves out the crash being written: 2 stored is reported as 3.
    writer->addUIntegerElement(writer, "unhandledCount", context->unhandledCount + 1);
}
