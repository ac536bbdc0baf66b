#pragma once
#include <QSettings>
#include <QString>

// The application's Dropbox app key: 15 lower-case letters and digits. A packager sets it at build
// time (the CMake cache value KESTRIN_DROPBOX_APP_KEY) or in the settings store under
// "DropboxAppKey"; a well-formed stored key wins. Empty when neither holds one.
QString dropboxAppKey(const QSettings& settings);

bool isDropboxAppKey(const QString& key);
