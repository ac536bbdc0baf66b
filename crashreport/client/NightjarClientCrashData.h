#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace nightjar {
struct ReportWriter;
}

// What the client writes into a crash report, prepared in advance: crash-time code reads only
// these values, allocates nothing and takes no lock.
void NightjarClientCrashDataPrepare(const QString& handledCrashMarkerPath, const QByteArray& configurationJSON,
                                    const std::optional<QByteArray>& usageJSON,
                                    void (*onCrashHandler)(const void* writer));
// The buffers the metadata and the state stores keep current.
char** NightjarClientMetadataBuffer();
char** NightjarClientStateBuffer();

// The client's sections of the crash report being written: the session, "config", "metaData",
// "state", "app" memory figures, "isLaunching", "thermalState", the breadcrumbs and "_usage";
// then the handled-crash marker file and the application's own crash handler.
void NightjarWriteClientCrashData(const nightjar::ReportWriter* writer);
