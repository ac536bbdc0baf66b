#pragma once

#include <QString>

#include <optional>

// The system's name and version as /etc/os-release gives them (NAME and VERSION_ID).
struct NightjarOsRelease {
    std::optional<QString> name;
    std::optional<QString> version;
};

// Reads the file; a file that cannot be opened, read or parsed gives neither value and logs
// "Could not open os-release", "Could not read os-release" or "Could not read os-release: " and the
// fault.
NightjarOsRelease nightjarReadOsRelease(const QString& path);
