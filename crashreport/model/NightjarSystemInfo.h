#pragma once

#include "crashreport/model/NightjarBundle.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The facts about the machine, the system and the application that go into every crash
// report's "system" section and into the device and application records.
class NightjarSystemInfo {
public:
    // The cached facts, the application's and the live ones: time zone, memory, disk,
    // application durations.
    static QVariantMap systemInfo(const NightjarBundleInfo& application);
    // SHA-1 of the hardware address, the machine, the model, the processor and the bundle
    // identifier: 40 lower-case hexadecimal digits.
    static QString deviceAndAppHash(const QString& bundleIdentifier);
    // The processor name of a type and subtype in the report numbering; empty when it has none.
    static QString processorName(int cpuType, int cpuSubtype);
    // A system value by its query name as text: "" when its size cannot be read.
    static QString stringSysctl(const char* name);
    // The system information as NUL-terminated JSON for the crash context (free with free());
    // nullptr, with the log line, when it cannot be serialised.
    static char* systemInfoJSONForCrashContext(const NightjarBundleInfo& application);
};

// Linux has no application extensions.
bool NightjarIsRunningInAppExtension();
