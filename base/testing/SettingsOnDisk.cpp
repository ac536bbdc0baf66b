#include "base/testing/SettingsOnDisk.h"

#include "base/testing/ScratchFolder.h"

#include <QFile>
#include <QSettings>

QVariant settingOnDisk(const QString& iniFile, const QString& key)
{
    // A folder of its own each time: a settings object of a path already read may answer from memory.
    const ScratchFolder folder;
    const QString copy = folder.filePath("copy.ini");
    if (!QFile::copy(iniFile, copy))
        return {};
    return QSettings(copy, QSettings::IniFormat).value(key);
}
