#pragma once
#include <QString>
#include <QVariant>

// The value an INI settings file on disk holds for the key, read through a fresh copy: settings
// objects of this process that name the file itself share the memory of those that wrote to it,
// so they would answer values the file does not hold yet. Invalid when the file or key is missing.
QVariant settingOnDisk(const QString& iniFile, const QString& key);
