/*
 * A sync target that is a folder, with a cached list of the wallet files in it. fileList() lists
 * the folder when there is no list yet and then answers from the cache, while refreshFileList()
 * lists it anew. A failed refresh leaves the list empty and not marked as made, so the next
 * fileList() tries again.
 */
#include "sync/FolderTarget.h"

#include "base/qt/ErrorObject.h"
#include "sync/FolderSyncLocation.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The file system's "no such file" and "could not read" codes of the Cocoa error domain.
constexpr qint64 kFileNoSuchFileError = 260;
constexpr qint64 kFileReadUnknownError = 256;

} // namespace

FolderTarget::FolderTarget() = default;

FolderTarget::FolderTarget(const QString& location, const QString& name)
    : Target(std::make_unique<Sync::FolderSyncLocation>(name.toStdWString().c_str(), location.toStdWString().c_str()))
{}

void FolderTarget::allocSyncLocation()
{
    // A location that is already there is kept, with whatever name and address it holds.
    if (!m_syncLocation)
        m_syncLocation = std::make_unique<Sync::FolderSyncLocation>(nullptr, nullptr);
}

bool FolderTarget::refreshFileList(ErrorObject* error)
{
    m_fileList.clear();
    m_hasFileList = false;
    const QDir folder(location());
    const QFileInfo info(location());
    if (location().isEmpty() || !info.isDir() || !info.isReadable()) {
        // 260 when nothing is at the path, 256 when something is there but is no folder or cannot
        // be read.
        if (error)
            *error = ErrorObject(
                QStringLiteral("NSCocoaErrorDomain"), info.exists() ? kFileReadUnknownError : kFileNoSuchFileError,
                {{ErrorObject::localizedDescriptionKey,
                  QStringLiteral("The folder \u201c%1\u201d couldn\u2019t be opened.").arg(info.fileName())}});
        return false;
    }
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Only the part after the last dot counts: "Home.WLT" is taken, "home.wlt.bak" is not.
    for (const QString& name : names)
        if (QFileInfo(name).suffix().compare(QStringLiteral("wlt"), Qt::CaseInsensitive) == 0)
            m_fileList.append(name);
    m_hasFileList = true;
    return true;
}

const QStringList& FolderTarget::fileList()
{
    if (!m_hasFileList)
        refreshFileList();
    return m_fileList;
}
