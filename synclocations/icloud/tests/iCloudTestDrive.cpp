/*
 * Stands in for iCloud Drive with a local folder and points the user setting at it while the
 * object lives. There is one such setting, so only one drive should be alive at a time.
 * RefusingFolder likewise blocks new files in a folder until it is destroyed.
 */
#include "iCloudTestDrive.h"

#include "base/UserDefaults.h"
#include "base/testing/ImmutableFile.h"
#include "synclocations/icloud/iCloudDriveFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fstream>
#include <unistd.h>

iCloudTestDrive::iCloudTestDrive(bool makeFolder)
{
    if (makeFolder)
        QDir().mkpath(folder());
    cpplib::openUserDefaults()->setValue(iCloudDriveFolder::preferenceKey, folder());
}

iCloudTestDrive::~iCloudTestDrive() { cpplib::openUserDefaults()->remove(iCloudDriveFolder::preferenceKey); }

QString iCloudTestDrive::conflictsOf(const QString& fileName) const
{
    const QString path = documents() + QStringLiteral("/.conflicts/") + fileName;
    QDir().mkpath(path);
    return path;
}

void iCloudTestDrive::writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(bytes);
}

QByteArray iCloudTestDrive::readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, the same as an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

RefusingFolder::RefusingFolder(const QString& path) : m_path(QFile::encodeName(path).toStdString())
{
    // Permission bits do not stop root, so the folder is made immutable instead.
    if (geteuid() == 0) {
        m_immutable = makeImmutable(m_path, true);
        m_refusing = m_immutable;
        return;
    }
    m_refusing = QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
}

RefusingFolder::~RefusingFolder()
{
    // Undoes only the measure that took effect; a refusal that failed leaves nothing to restore.
    if (m_immutable)
        makeImmutable(m_path, false);
    else if (m_refusing)
        QFile::setPermissions(QFile::decodeName(m_path.c_str()),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}
