#pragma once
#include <QString>

#include <cstdint>

// What the program's bundle says about itself, and its compiled-in resources.
class AppBundle {
public:
    // "CFBundleShortVersionString" and "CFBundleVersion".
    static QString shortVersionString();
    static int32_t buildVersion();
    // The crash reporter's key for this application.
    static QString crashReporterApiKey() { return QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"); }
    // The resource's path, or null when the bundle has no such resource.
    static QString pathForResource(const QString& name, const QString& type);
};
