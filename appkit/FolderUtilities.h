#pragma once
#include <QString>

// The application's folders. With create, the folder and its missing parents are made and ""
// answers a failure; without, the path is answered without touching the disk.
class FolderUtilities {
public:
    // XDG_DATA_HOME.
    static QString ApplicationSupportFolder();
    static QString DocumentsFolder();
    // XDG_CONFIG_HOME, where the settings live; "" when there is none.
    static QString PreferencesFolder();
    static QString KestrinFolder(bool create);
    static QString SampleImageFolder(bool create);
    static QString UpgradeBackupFolder(bool create);
    static QString AutomaticBackupFolder(bool create);
    static QString TandrelFolder(bool create);
};
