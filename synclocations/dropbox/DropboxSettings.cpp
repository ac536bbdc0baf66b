/*
 * Remembers, per account and wallet file, the cloud revisions of the last download and the last
 * sync. One process-wide store holds them in memory, reads its property list on first use and
 * writes the whole dictionary back after a change. The public functions go through get and set,
 * which take the store's lock; the helpers that receive a locked store rely on their caller for
 * it. The functions in Sync offer the same store to callers that use wide strings.
 */
#include "synclocations/dropbox/DropboxSettings.h"

#include "base/FolderSystem.h"
#include "base/PlatformFactory.h"
#include "base/QtStrings.h"
#include "base/ReplacementFile.h"
#include "synclocations/dropbox/DropboxRevisionPlist.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

namespace {

const QString kLastDownload = QStringLiteral("LastDownloadCloudRev");
const QString kLastSync = QStringLiteral("LastSyncCloudRev");

// The lock guards the other fields. QMutex is not recursive, so pathOf and dictionary must not
// lock it themselves: set calls both while holding it.
struct Store {
    QMutex lock;
    bool loaded = false;
    DropboxRevisionDictionary dictionary;
    QString testFile;
};

// A function-local static is created on first call, and C++ makes that initialization thread-safe.
Store& store()
{
    static Store shared;
    return shared;
}

// With the store locked: the file's path in the sync data folder.
QString pathOf(const Store& locked)
{
    if (!locked.testFile.isEmpty())
        return locked.testFile;
    cpplib::PlatformFactory* platform = GetPlatform();
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = platform ? platform->getFolderSystem() : nullptr;
    const std::wstring folder = folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, true) : L"";
    // Without a platform, a folder system or a folder there is no path. The store then works in
    // memory only: nothing can be read, and set leaves out the write.
    if (folder.empty())
        return QString();
    QString path = wideToQString(folder.c_str());
    if (!path.endsWith(u'/'))
        path += u'/';
    return path + QStringLiteral("DropboxSettings.plist");
}

// With the store locked: reads the file on first use.
DropboxRevisionDictionary& dictionary(Store& locked)
{
    if (!locked.loaded) {
        QFile file(pathOf(locked));
        std::optional<DropboxRevisionDictionary> read;
        if (file.open(QIODevice::ReadOnly))
            read = readRevisionPlist(file.readAll());
        // A missing or unreadable file counts as an empty dictionary. It is marked as loaded all
        // the same, so the file is not tried again at each access.
        locked.dictionary = read.value_or(DropboxRevisionDictionary());
        locked.loaded = true;
    }
    return locked.dictionary;
}

// Only the last path component is the key: "/a/Home.wlt" and "/b/Home.wlt" both become "Home.wlt".
// A revision thus survives moving the wallet, and files of the same name share an entry within an
// account.
QString fileKey(const QString& fileName) { return QFileInfo(fileName).fileName(); }

// Looks up level by level with constFind, because operator[] on a changeable map would insert
// empty entries for unknown accounts and files. The value is copied out while the lock is still
// held.
std::optional<QString> get(const QString& entry, const QString& uid, const QString& fileName)
{
    Store& shared = store();
    QMutexLocker locker(&shared.lock);
    const DropboxRevisionDictionary& revisions = dictionary(shared);
    const auto files = revisions.constFind(uid);
    if (files == revisions.constEnd())
        return std::nullopt;
    const auto entries = files->constFind(fileKey(fileName));
    if (entries == files->constEnd())
        return std::nullopt;
    const auto value = entries->constFind(entry);
    if (value == entries->constEnd())
        return std::nullopt;
    return *value;
}

void set(const QString& entry, const std::optional<QString>& revision, const QString& uid, const QString& fileName)
{
    // No revision means no change: the earlier one stays, and the file is not written.
    if (!revision)
        return;
    Store& shared = store();
    QMutexLocker locker(&shared.lock);
    DropboxRevisionDictionary& revisions = dictionary(shared);
    // Here operator[] is wanted, since it creates the account and file levels on the first
    // revision. The other entry of the same file is left alone.
    revisions[uid][fileKey(fileName)][entry] = *revision;
    const QString path = pathOf(shared);
    if (path.isEmpty())
        return;
    const QByteArray bytes = writeRevisionPlist(revisions);
    // The write's result is not reported: the store lives on in memory either way.
    ReplacementFile replacement(wideCString(path).c_str());
    // The target is replaced only after the new contents were written successfully; otherwise the
    // earlier file stays in place.
    if (replacement.write(bytes.constData(), size_t(bytes.size())))
        replacement.replaceTarget();
}

} // namespace

QString DropboxSettings::filePath()
{
    Store& shared = store();
    QMutexLocker locker(&shared.lock);
    return pathOf(shared);
}

// Drops what was loaded, so that the next access reads the given file. An empty path leads back to
// the sync data folder.
void DropboxSettings::useFileForTesting(const QString& path)
{
    Store& shared = store();
    QMutexLocker locker(&shared.lock);
    shared.testFile = path;
    shared.loaded = false;
    shared.dictionary.clear();
}

// Keeps the test file's path, unlike useFileForTesting, so that the next access reads the same
// file again, as after a restart.
void DropboxSettings::forgetForTesting()
{
    Store& shared = store();
    QMutexLocker locker(&shared.lock);
    shared.loaded = false;
    shared.dictionary.clear();
}

std::optional<QString> DropboxSettings::getLastDownloadCloudRevForUid(const QString& uid, const QString& fileName)
{
    return get(kLastDownload, uid, fileName);
}

std::optional<QString> DropboxSettings::getLastSyncCloudRevForUid(const QString& uid, const QString& fileName)
{
    return get(kLastSync, uid, fileName);
}

void DropboxSettings::setLastDownloadCloudRev(const std::optional<QString>& revision, const QString& uid,
                                              const QString& fileName)
{
    set(kLastDownload, revision, uid, fileName);
}

void DropboxSettings::setLastSyncCloudRev(const std::optional<QString>& revision, const QString& uid,
                                          const QString& fileName)
{
    set(kLastSync, revision, uid, fileName);
}

namespace Sync {

// Wide strings cannot express a missing revision, so it comes back as an empty string, the same as
// a stored empty one.
std::wstring getLastDownloadCloudRev(const std::wstring& uid, const std::wstring& fileName)
{
    return wideCString(
        DropboxSettings::getLastDownloadCloudRevForUid(wideToQString(uid.c_str()), wideToQString(fileName.c_str()))
            .value_or(QString()));
}

std::wstring getLastSyncCloudRev(const std::wstring& uid, const std::wstring& fileName)
{
    return wideCString(
        DropboxSettings::getLastSyncCloudRevForUid(wideToQString(uid.c_str()), wideToQString(fileName.c_str()))
            .value_or(QString()));
}

// The revision is passed on as a present value even when it is empty, so an empty string is stored
// and replaces the earlier revision, where nullopt would have kept it.
void setLastDownloadCloudRev(const std::wstring& uid, const std::wstring& fileName, const std::wstring& revision)
{
    DropboxSettings::setLastDownloadCloudRev(wideToQString(revision.c_str()), wideToQString(uid.c_str()),
                                             wideToQString(fileName.c_str()));
}

void setLastSyncCloudRev(const std::wstring& uid, const std::wstring& fileName, const std::wstring& revision)
{
    DropboxSettings::setLastSyncCloudRev(wideToQString(revision.c_str()), wideToQString(uid.c_str()),
                                         wideToQString(fileName.c_str()));
}

} // namespace Sync
