#pragma once

#include <QString>

// The application's identity as the crash reporter reports it and names its storage; the
// application hands it to the reporter's start. Fields left empty fall back to the process name
// where one is needed.
struct NightjarBundleInfo {
    QString identifier;
    QString name;
    QString executable;
    QString version;      // build number
    QString shortVersion; // marketing version
};

QString nightjarProcessName();
