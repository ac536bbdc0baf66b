#include "base/UserDefaults.h"

#include "base/FolderSync.h"
#include "base/QtStrings.h"

#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cpplib {

namespace {

// The file's identity and last change: a write of the store makes a new file or changes it.
struct FileState {
    ino_t inode = 0;
    timespec changed = {};
    bool operator!=(const FileState& other) const
    {
        return inode != other.inode || changed.tv_sec != other.changed.tv_sec ||
               changed.tv_nsec != other.changed.tv_nsec;
    }
};

FileState stateOf(const QByteArray& path)
{
    struct stat status;
    if (stat(path.constData(), &status) != 0)
        return {};
    return {status.st_ino, status.st_mtim};
}

// The store is its user's alone: made 0600 (its folder 0700) before it is first written, and
// narrowed to 0600 when an older version left it readable by others. The writes keep the mode of
// the file they replace.
void makePrivate(const QString& fileName)
{
    const QFileInfo file(fileName);
    const QString folder = file.absolutePath();
    if (!QFileInfo::exists(folder) && QDir().mkpath(folder))
        chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray path = QFile::encodeName(fileName);
    const int made = open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made >= 0) {
        close(made);
        syncParentFolder(path.constData());
        return;
    }
    const int existing = open(path.constData(), O_RDONLY | O_CLOEXEC);
    struct stat status;
    if (existing >= 0 && fstat(existing, &status) == 0 && status.st_uid == geteuid() && (status.st_mode & 077) != 0)
        fchmod(existing, status.st_mode & 0700);
    if (existing >= 0)
        close(existing);
}

// Each store object writes what it changed when it goes, and the file's folder is synced after a
// write, so that a power cut never brings an older file back.
class SettingsStore : public QSettings {
public:
    SettingsStore()
        : QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Velmo Software"),
                    QStringLiteral("Kestrin")),
          m_path(QFile::encodeName(fileName()))
    {
        makePrivate(fileName());
        m_before = stateOf(m_path);
    }
    ~SettingsStore() override
    {
        sync();
        if (status() == QSettings::NoError && stateOf(m_path) != m_before)
            syncParentFolder(m_path.constData());
    }

private:
    QByteArray m_path;
    FileState m_before;
};

} // namespace

std::unique_ptr<QSettings> openUserDefaults() { return std::make_unique<SettingsStore>(); }

QString coreSettingKey(const wchar_t* section, const wchar_t* name)
{
    constexpr qsizetype kMaxKeyLength = 255;
    const QString key = wideToQString(name ? name : L"") + u'_' + wideToQString(section);
    return key.left(kMaxKeyLength);
}

} // namespace cpplib
