/*
 * Builds the application's folder paths from the standard locations Qt reports. The program's own
 * folders go through productFolder, which joins a fixed folder under the data location with an
 * optional subfolder and creates the result on request.
 */
#include "appkit/FolderUtilities.h"

#include "base/PlatformFactory.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString productFolder(const QString& below, bool create)
{
    QString path = QDir(FolderUtilities::ApplicationSupportFolder()).filePath(QStringLiteral("Velmo Software/Kestrin"));
    // "Images" gives the Images folder inside the program's folder; an empty or null name gives
    // the program's folder itself.
    if (!below.isEmpty())
        path = QDir(path).filePath(below);
    // Made through the file service: the program's data folders are its user's alone.
    if (create && !GetPlatform()->getFileSystem()->createDirectoryPath(path.toStdWString().c_str()))
        return QString("");
    return path;
}

} // namespace

QString FolderUtilities::ApplicationSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

QString FolderUtilities::DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString FolderUtilities::PreferencesFolder()
{
    const QString path = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // Turns a null string into one that is empty but not null, so a missing location has the same
    // form as a failure in productFolder.
    return path.isEmpty() ? QString("") : path;
}

// The null QString selects the program's own folder, with no subfolder.
QString FolderUtilities::KestrinFolder(bool create) { return productFolder(QString(), create); }
QString FolderUtilities::SampleImageFolder(bool create) { return productFolder("Images", create); }
QString FolderUtilities::UpgradeBackupFolder(bool create) { return productFolder("Upgrade Backups", create); }
QString FolderUtilities::AutomaticBackupFolder(bool create) { return productFolder("Wallet Backups", create); }
QString FolderUtilities::TandrelFolder(bool create) { return productFolder("Tandrel", create); }
