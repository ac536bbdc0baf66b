#pragma once
#include <QSettings>
#include <QTimer>

#include <atomic>
#include <memory>
#include <mutex>

namespace cpplib {

// The one settings store of the program: an INI file of organisation "Velmo Software",
// application "Kestrin", under the user's configuration folder (XDG_CONFIG_HOME). The core's
// settings and the application's preferences share it. QSettings objects share one cached copy of
// the file within the process; each one made reads the file's state again, and one that was
// changed writes the file when it is destroyed, and the file's folder is synced after. The file is
// readable by its user alone (0600).
std::unique_ptr<QSettings> openUserDefaults();

// The process's long-lived view of the store, for settings read and written while the user works.
// Values are read from memory (the file is read once); a change is kept in memory, seen at once by
// every other settings object of the process, and written to the file after a pause of
// `kSavePause` without further changes, on synchronize(), and when the application quits. Any
// thread may use it; the pause is timed on the thread of the application object.
class UserDefaults {
public:
    static constexpr int kSavePause = 1500; // milliseconds

    static UserDefaults& shared();
    // A store over another INI file.
    explicit UserDefaults(const QString& fileName);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    QVariant value(const QString& key, const QVariant& fallback = QVariant()) const;
    bool contains(const QString& key) const;
    // A value equal to the stored one changes nothing and writes nothing; true when it changed.
    bool setValue(const QString& key, const QVariant& value);
    bool remove(const QString& key);
    // Writes what changed now and takes in what other processes wrote since.
    void synchronize();
    bool hasUnsavedChanges() const;
    // How many times this store has written the file.
    int saveCount() const { return m_saveCount; }
    QString fileName() const;

private:
    class Settings;
    explicit UserDefaults(std::unique_ptr<Settings> settings);
    void changed();

    mutable std::recursive_mutex m_mutex;
    std::unique_ptr<Settings> m_settings;
    bool m_unsaved = false;
    std::atomic<int> m_saveCount = 0;
    std::unique_ptr<QTimer> m_pause;
};

// The store's key of a core setting: its name, "_", then the section name, at most 255 characters.
QString coreSettingKey(const wchar_t* section, const wchar_t* name);

} // namespace cpplib
