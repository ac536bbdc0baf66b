/*
 * Works out where the crash reporter keeps its files and creates the folders for them. The
 * environment yields a data folder, rootDirectoryFor joins it with an identifier into a versioned
 * root, and the constructor derives the other paths from that root. rootDirectory remembers roots
 * by identifier under a mutex, so instances for one identifier share one tree. A folder that
 * cannot be created is logged but stops nothing: its path is still handed out, and the failure
 * shows again when the path is used.
 */
#include "crashreport/reports/NightjarFileLocations.h"

#include "base/PrivateFolders.h"

#include "crashreport/model/NightjarBundle.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPosixError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace {

const QString kStorageVersion = QStringLiteral("v1");

// A relative value counts as unset: with XDG_DATA_HOME=data the result is empty and the caller
// goes on to HOME.
QString absoluteEnvironmentPath(const char* name)
{
    const QString value = qEnvironmentVariable(name);
    return QDir::isAbsolutePath(value) ? value : QString();
}

// A private folder of this process under the temporary folder, for when there is no data folder.
QString privateTemporaryFolder()
{
    // mkdtemp writes the chosen name over the six X's in place, so the pattern must be a writable
    // byte array in the file system's encoding. The same buffer then holds the result.
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/com.nightjar.Nightjar-XXXXXX"));
    if (!mkdtemp(pattern.data()))
        return {};
    return QFile::decodeName(pattern);
}

} // namespace

QString NightjarFileLocations::dataFolder()
{
    const QString data = absoluteEnvironmentPath("XDG_DATA_HOME");
    if (!data.isEmpty())
        return data;
    const QString home = absoluteEnvironmentPath("HOME");
    return home.isEmpty() ? QString() : home + QStringLiteral("/.local/share");
}

QString NightjarFileLocations::rootDirectoryFor(const QString& data, const QString& bundleIdentifier)
{
    QString base = data;
    if (base.isEmpty()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not locate directory for storage: %1")
                                                 .arg(QStringLiteral("neither XDG_DATA_HOME nor HOME names a folder")));
        base = privateTemporaryFolder();
        // The temporary folder itself is the last resort. An empty base would put the root
        // directly under "/".
        if (base.isEmpty())
            base = QDir::tempPath();
    }
    const QString identifier = bundleIdentifier.isEmpty() ? nightjarProcessName() : bundleIdentifier;
    // The three-argument arg() replaces all markers in one pass, so a "%2" inside the base or
    // identifier stays as it is. Base /home/u/.local/share and identifier app give
    // /home/u/.local/share/com.nightjar.Nightjar/app/v1.
    const QString root = QStringLiteral("%1/com.nightjar.Nightjar/%2/%3").arg(base, identifier, kStorageVersion);
    ensureDirectoryExists(root);
    return root;
}

QString NightjarFileLocations::rootDirectory(const QString& bundleIdentifier)
{
    // Computed once: without a data folder each computation would make another private folder.
    static std::mutex mutex;
    static QHash<QString, QString> roots;
    // Held while the root is computed and its folder created, so two threads cannot both compute
    // it. The mutex is not recursive: nothing reached from rootDirectoryFor may call rootDirectory
    // on the same thread.
    std::lock_guard lock(mutex);
    const auto known = roots.constFind(bundleIdentifier);
    if (known != roots.constEnd())
        return *known;
    return *roots.insert(bundleIdentifier, rootDirectoryFor(dataFolder(), bundleIdentifier));
}

bool NightjarFileLocations::ensureDirectoryExists(const QString& path)
{
    static std::atomic<bool> reported{false};
    // Reports and breadcrumbs can hold the user's window titles.
    const int error = cpplib::makePrivateFolders(QFile::encodeName(path).constData());
    if (error == 0)
        return true;
    const ErrorObject failure = nightjarPosixError(error);
    nightjarLog(NightjarLogLevel::Error,
                QStringLiteral("Could not create directory %1: %2").arg(path, failure.localizedDescription()));
    // exchange returns the old value, so of several threads failing at once just one sees false
    // and reports.
    if (!reported.exchange(true)) {
        // The reporter gets only the last path component as context, such as "events"; the full
        // path goes to the log.
        const QString context = QFileInfo(path).fileName();
        nightjarPerformWithInternalErrorReporter([context, failure](NightjarInternalErrorReporting& reporter) {
            reporter.reportErrorWithClass(QStringLiteral("Could not create directory"), context,
                                          nightjarErrorDescription(failure), failure.userInfo());
        });
    }
    return false;
}

NightjarFileLocations::NightjarFileLocations(const QString& root) : m_root(root)
{
    m_events = root + QStringLiteral("/events");
    m_sessions = root + QStringLiteral("/sessions");
    m_breadcrumbs = root + QStringLiteral("/breadcrumbs");
    m_crashReports = root + QStringLiteral("/TalonReports");
    // The four members must be assigned before this loop. The paths set after it name files, which
    // are not created here.
    for (const QString* directory : {&m_events, &m_sessions, &m_breadcrumbs, &m_crashReports}) {
        ensureDirectoryExists(*directory);
    }
    m_appHangEvent = root + QStringLiteral("/app_hang.json");
    m_flagHandledCrash = root + QStringLiteral("/nightjar_handled_crash.txt");
    m_configuration = root + QStringLiteral("/config.json");
    m_metadata = root + QStringLiteral("/metadata.json");
    m_runContext = root + QStringLiteral("/run_context");
    m_state = root + QStringLiteral("/state.json");
    m_systemState = root + QStringLiteral("/system_state.json");
}

std::shared_ptr<const NightjarFileLocations> NightjarFileLocations::current()
{
    static const std::shared_ptr<const NightjarFileLocations> shared = locations({});
    return shared;
}

std::shared_ptr<const NightjarFileLocations> NightjarFileLocations::locations(const QString& bundleIdentifier)
{
    return std::make_shared<const NightjarFileLocations>(rootDirectory(bundleIdentifier));
}
