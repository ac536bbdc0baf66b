#pragma once

#include <QString>

#include <memory>

// Every path of the crash reporter's storage tree, "<data folder>/com.nightjar.Nightjar/
// <bundle identifier or process name>/v1", with its four directories created. Readers and writers
// of stored data take their paths from here and from nowhere else.
class NightjarFileLocations {
public:
    // The instance of an application that has no bundle identifier, made on first use.
    static std::shared_ptr<const NightjarFileLocations> current();
    // A new instance under the root of the application with this bundle identifier.
    static std::shared_ptr<const NightjarFileLocations> locations(const QString& bundleIdentifier);
    // An instance under the given root, creating its directories.
    explicit NightjarFileLocations(const QString& root);

    // The root of an application in this process, computed once per identifier: under the data
    // folder ($XDG_DATA_HOME, else ~/.local/share), or, when there is none, a new private folder
    // under the temporary folder.
    static QString rootDirectory(const QString& bundleIdentifier);
    // The root for a data folder, without caching; an empty data folder means none was found, an
    // empty identifier names the root after the process.
    static QString rootDirectoryFor(const QString& dataFolder, const QString& bundleIdentifier);
    // The data folder of the environment, empty when there is none.
    static QString dataFolder();

    // Creates the directory and its missing parents (mode 0700). Failures are logged; the first
    // in the process is also handed to the internal error reporter.
    static bool ensureDirectoryExists(const QString& path);

    const QString& root() const { return m_root; }
    const QString& breadcrumbs() const { return m_breadcrumbs; }
    const QString& events() const { return m_events; }
    const QString& crashReports() const { return m_crashReports; }
    const QString& sessions() const { return m_sessions; }
    const QString& appHangEvent() const { return m_appHangEvent; }
    const QString& flagHandledCrash() const { return m_flagHandledCrash; }
    const QString& configuration() const { return m_configuration; }
    const QString& metadata() const { return m_metadata; }
    const QString& runContext() const { return m_runContext; }
    const QString& state() const { return m_state; }
    const QString& systemState() const { return m_systemState; }

private:
    QString m_root;
    QString m_breadcrumbs;
    QString m_events;
    QString m_crashReports;
    QString m_sessions;
    QString m_appHangEvent;
    QString m_flagHandledCrash;
    QString m_configuration;
    QString m_metadata;
    QString m_runContext;
    QString m_state;
    QString m_systemState;
};
