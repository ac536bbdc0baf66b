/*
 * Backs a sync folder that is either a local directory or an FTP address. storedLocation moves an
 * address's password to the keyring before the address is stored, and decodeValues notes whether
 * the address read back still held one, which decides what storedLocation does when the keyring
 * refuses. For directories it also lists the ".wlt" entries, read on demand and kept until the
 * next refresh.
 */
#include "sync/locations/FolderTarget.h"

#include "base/QtStrings.h"
#include "base/qt/ErrorObject.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/log/SyncDebugLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The file system's "no such file" and "could not read" codes of the Cocoa error domain.
constexpr qint64 kFileNoSuchFileError = 260;
constexpr qint64 kFileReadUnknownError = 256;

} // namespace

FolderTarget::FolderTarget(Sync::FtpPasswords passwords) : m_passwords(std::move(passwords)) {}

FolderTarget::FolderTarget(const QString& location, const QString& name, Sync::FtpPasswords passwords)
    : Target(std::make_unique<Sync::FolderSyncLocation>(name.toStdWString().c_str(), location.toStdWString().c_str())),
      m_passwords(std::move(passwords))
{}

QString FolderTarget::storedLocation() const
{
    QString address = location();
    Sync::FtpAddressPassword split = Sync::splitFtpPassword(address);
    if (split.password.isNull())
        return address;
    QString why = QStringLiteral("there is no keyring");
    if (m_passwords.keep && m_passwords.keep(Sync::ftpPasswordAccount(split.address), split.password, &why)) {
        // The keyring now has the password, so a later failure no longer puts it back into the
        // stored address.
        m_passwordInStoredAddress = false;
    } else {
        Sync::debugLog("Sync", ("The FTP folder's password could not be kept: " + why).toUtf8().constData());
        // An older version's address is not emptied of the only copy of its password.
        if (m_passwordInStoredAddress)
            split.address = address;
    }
    wipeString(split.password);
    wipeString(address);
    return split.address;
}

void FolderTarget::decodeValues(QDataStream& in)
{
    // The base class must read the values first, since location() is examined next.
    Target::decodeValues(in);
    QString address = location();
    Sync::FtpAddressPassword split = Sync::splitFtpPassword(address);
    m_passwordInStoredAddress = !split.password.isNull();
    wipeString(split.password);
    wipeString(address);
}

void FolderTarget::unlinkStoredAccount()
{
    // Uses the address without its password, the same account key under which storedLocation kept
    // it.
    if (m_passwords.forget && Sync::isFtpFolderAddress(location()))
        m_passwords.forget(Sync::ftpPasswordAccount(Sync::splitFtpPassword(location()).address));
}

void FolderTarget::allocSyncLocation()
{
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::FolderSyncLocation>(nullptr, nullptr);
}

bool FolderTarget::refreshFileList(ErrorObject* error)
{
    // Cleared first, so a failed refresh leaves an empty list and not the old one.
    m_fileList.clear();
    m_hasFileList = false;
    const QDir folder(location());
    const QFileInfo info(location());
    if (location().isEmpty() || !info.isDir() || !info.isReadable()) {
        if (error)
            *error = ErrorObject(
                QStringLiteral("NSCocoaErrorDomain"), info.exists() ? kFileReadUnknownError : kFileNoSuchFileError,
                {{ErrorObject::localizedDescriptionKey,
                  QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be opened.").arg(info.fileName())}});
        return false;
    }
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    for (const QString& name : names)
        if (QFileInfo(name).suffix().compare(QStringLiteral("wlt"), Qt::CaseInsensitive) == 0)
            m_fileList.append(name);
    m_hasFileList = true;
    return true;
}

const QStringList& FolderTarget::fileList()
{
    // After a failed refresh the flag is still false, so the next call tries again.
    if (!m_hasFileList)
        refreshFileList();
    return m_fileList;
}
