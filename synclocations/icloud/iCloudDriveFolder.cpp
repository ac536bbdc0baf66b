/*
 * Works out the folders for wallets from the user's preference, read afresh on each call to path.
 */
#include "synclocations/icloud/iCloudDriveFolder.h"

#include "base/UserDefaults.h"

#include <QDir>

namespace iCloudDriveFolder {

QString path()
{
    QString folder = cpplib::openUserDefaults()->value(preferenceKey, defaultFolder).toString();
    // "~/iCloud Drive" becomes "/home/user/iCloud Drive", while "~other/x" stays as it is.
    if (folder == QStringLiteral("~") || folder.startsWith(QStringLiteral("~/")))
        folder.replace(0, 1, QDir::homePath());
    return folder;
}

QString containerPath(const QString& cloudDriveFolder) { return cloudDriveFolder + QStringLiteral("/Kestrin"); }

QString documentsPath(const QString& containerPath) { return containerPath + QStringLiteral("/Documents"); }

} // namespace iCloudDriveFolder
