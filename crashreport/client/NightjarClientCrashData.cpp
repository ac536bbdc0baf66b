/*
 * Holds what the client adds to a crash report as ready C strings in process globals, so that
 * nothing has to be built at crash time. The prepare function replaces the configuration, usage
 * and marker strings, while the metadata and state strings are set from outside through the two
 * buffer accessors. The write function then passes on each string that is not null and leaves out
 * the section of one that is.
 */
#include "crashreport/client/NightjarClientCrashData.h"

#include "crashreport/capture/BreadcrumbBuffer.h"
#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/capture/ReportWriter.h"
#include "crashreport/capture/SessionCrashReport.h"
#include "crashreport/support/NightjarPayloadHelpers.h"

#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

char* gMarkerPath = nullptr;
char* gConfigurationJSON = nullptr;
char* gUsageJSON = nullptr;
char* gMetadataBuffer = nullptr;
char* gStateBuffer = nullptr;
void (*gOnCrashHandler)(const void* writer) = nullptr;

// Owns value from here on: it must come from malloc or be null, since a later call frees it.
void replace(char*& field, char* value)
{
    free(field);
    field = value;
}

} // namespace

void NightjarClientCrashDataPrepare(const QString& handledCrashMarkerPath, const QByteArray& configurationJSON,
                                    const std::optional<QByteArray>& usageJSON,
                                    void (*onCrashHandler)(const void* writer))
{
    replace(gMarkerPath, NightjarCStringCopyFromData(handledCrashMarkerPath.toUtf8()));
    replace(gConfigurationJSON, NightjarCStringCopyFromData(configurationJSON));
    replace(gUsageJSON, usageJSON ? NightjarCStringCopyFromData(*usageJSON) : nullptr);
    gOnCrashHandler = onCrashHandler;
}

// Gives out the address of the global, so a buffer stored through it is the one the next report
// reads.
char** NightjarClientMetadataBuffer() { return &gMetadataBuffer; }
char** NightjarClientStateBuffer() { return &gStateBuffer; }

void NightjarWriteClientCrashData(const nightjar::ReportWriter* writer)
{
    NightjarSessionWriteCrashReport(writer);
    if (gConfigurationJSON)
        writer->addJSONElement(writer, "config", gConfigurationJSON);
    if (gMetadataBuffer)
        writer->addJSONElement(writer, "metaData", gMetadataBuffer);
    if (gStateBuffer)
        writer->addJSONElement(writer, "state", gStateBuffer);
    if (const NightjarRunContext* context = nightjarRunContext) {
        writer->beginObject(writer, "app");
        // A limit of 0 drops both figures, even when memoryAvailable is set.
        if (context->memoryLimit != 0) {
            writer->addUIntegerElement(writer, "freeMemory", context->memoryAvailable);
            writer->addUIntegerElement(writer, "memoryLimit", context->memoryLimit);
        }
        if (context->memoryFootprint != 0)
            writer->addUIntegerElement(writer, "memoryUsage", context->memoryFootprint);
        // Closes "app" here, so the next two values become its siblings.
        writer->endContainer(writer);
        writer->addBooleanElement(writer, "isLaunching", context->isLaunching);
        writer->addIntegerElement(writer, "thermalState", context->thermalState);
    }
    nightjar::writeBreadcrumbs(writer);
    if (gMarkerPath) {
        // Creates an empty file if there is none; an existing one keeps its content, and a failed
        // open does not stop the report.
        const int fd = open(gMarkerPath, O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd >= 0)
            close(fd);
    }
    if (gUsageJSON)
        writer->addJSONElement(writer, "_usage", gUsageJSON);
    if (gOnCrashHandler)
        gOnCrashHandler(writer);
}
