#include "base/UserDefaults.h"

#include "base/QtStrings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <cstdlib>

namespace cpplib {

namespace {

const QString kOrganization = QStringLiteral("Velmo Software");
const QString kApplication = QStringLiteral("Kestrin");

void saveAtExit() { UserDefaults::shared().synchronize(); }

} // namespace

std::unique_ptr<QSettings> openUserDefaults()
{
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication);
}

// QSettings writes the file on the next turn of the event loop after every change; this one leaves
// the writing to its store.
class UserDefaults::Settings : public QSettings {
public:
    Settings() : QSettings(QSettings::IniFormat, QSettings::UserScope, kOrganization, kApplication) {}
    explicit Settings(const QString& fileName) : QSettings(fileName, QSettings::IniFormat) {}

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
    m_settings->sync();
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
