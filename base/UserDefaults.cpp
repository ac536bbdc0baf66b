#include "base/UserDefaults.h"

#include "base/FolderSync.h"
#include "base/PrivateFolders.h"
#include "base/QtStrings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QThread>

#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cpplib {

namespace {

const QString kOrganization = QStringLiteral("Velmo Software");
const QString kApplication = QStringLiteral("Kestrin");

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
    cpplib::makePrivateFolders(QFile::encodeName(folder).constData());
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
        : QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication),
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

void saveAtExit() { UserDefaults::shared().synchronize(); }

} // namespace

std::unique_ptr<QSettings> openUserDefaults() { return std::make_unique<SettingsStore>(); }

// QSettings writes the file on the next turn of the event loop after every change; this one leaves
// the writing to its store. Private to its user as every settings object of the store.
class UserDefaults::Settings : public QSettings {
public:
    Settings() : QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication)
    {
        makePrivate(fileName());
    }
    explicit Settings(const QString& fileName) : QSettings(fileName, QSettings::IniFormat) { makePrivate(fileName); }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::UpdateRequest)
            return true;
        return QSettings::event(event);
    }
};

UserDefaults& UserDefaults::shared()
{
    // Never destroyed: it writes itself when the application object goes, and at exit.
    static UserDefaults* const store = [] {
        auto* made = new UserDefaults(std::make_unique<Settings>());
        qAddPostRoutine(saveAtExit);
        std::atexit(saveAtExit);
        return made;
    }();
    return *store;
}

UserDefaults::UserDefaults(const QString& fileName) : UserDefaults(std::make_unique<Settings>(fileName)) {}

UserDefaults::UserDefaults(std::unique_ptr<Settings> settings)
    : m_settings(std::move(settings)), m_pause(std::make_unique<QTimer>())
{
    m_pause->setSingleShot(true);
    m_pause->setInterval(kSavePause);
    QObject::connect(m_pause.get(), &QTimer::timeout, m_pause.get(), [this] { synchronize(); });
    // The pause is timed by the application's event loop, whichever thread asked first.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        m_pause->moveToThread(application->thread());
        m_settings->moveToThread(application->thread());
    }
}

QVariant UserDefaults::value(const QString& key, const QVariant& fallback) const
{
    const std::lock_guard lock(m_mutex);
    return m_settings->value(key, fallback);
}

bool UserDefaults::contains(const QString& key) const
{
    const std::lock_guard lock(m_mutex);
    return m_settings->contains(key);
}

bool UserDefaults::setValue(const QString& key, const QVariant& value)
{
    {
        const std::lock_guard lock(m_mutex);
        if (m_settings->contains(key) && m_settings->value(key) == value)
            return false;
        m_settings->setValue(key, value);
    }
    changed();
    return true;
}

bool UserDefaults::remove(const QString& key)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_settings->contains(key))
            return false;
        m_settings->remove(key);
    }
    changed();
    return true;
}

void UserDefaults::changed()
{
    {
        const std::lock_guard lock(m_mutex);
        m_unsaved = true;
    }
    // Every change starts the pause again: a run of changes is written once, after the last.
    QMetaObject::invokeMethod(m_pause.get(), [timer = m_pause.get()] { timer->start(); });
}

void UserDefaults::synchronize()
{
    const std::lock_guard lock(m_mutex);
    const bool wasUnsaved = m_unsaved;
    m_unsaved = false;
    const QByteArray path = QFile::encodeName(m_settings->fileName());
    const FileState before = stateOf(path);
    m_settings->sync();
    // A power cut must never bring an older file back.
    if (m_settings->status() == QSettings::NoError && stateOf(path) != before)
        syncParentFolder(path.constData());
    if (wasUnsaved)
        ++m_saveCount;
}

UserDefaults::~UserDefaults() { synchronize(); }

bool UserDefaults::hasUnsavedChanges() const
{
    const std::lock_guard lock(m_mutex);
    return m_unsaved;
}

QString UserDefaults::fileName() const { return m_settings->fileName(); }

QString coreSettingKey(const wchar_t* section, const wchar_t* name)
{
    constexpr qsizetype kMaxKeyLength = 255;
    const QString key = wideToQString(name ? name : L"") + u'_' + wideToQString(section);
    return key.left(kMaxKeyLength);
}

} // namespace cpplib
