#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Linux has no file-protection classes: nothing to lower, always true.
bool NightjarDisableFileProtection(const QString& path);

// "nominal", "fair", "serious", "critical" for 0 to 3; nothing for any other state.
std::optional<QString> NightjarThermalStateName(long long thermalState);

// A new NUL-terminated copy of the bytes (free with free()); nullptr for empty data.
char* NightjarCStringCopyFromData(const QByteArray& data);
