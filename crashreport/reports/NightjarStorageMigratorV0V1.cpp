/*
 * Moves the crash reporter's data from its older places in the cache folder into the tree
 * described by NightjarFileLocations, then deletes the old folders. The first migrate finds the
 * cache folder and supplies the real file operations; the second does the work through the
 * NightjarMigrationFileOperations interface and so runs with any implementation of it. Old entries
 * that do not exist are passed over, so a later run takes up only what is left. The old folders
 * are deleted only if no move failed.
 */
#include "crashreport/reports/NightjarStorageMigratorV0V1.h"

#include "crashreport/model/NightjarBundle.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarLog.h"
#include "crashreport/support/NightjarPosixError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

QByteArray native(const QString& path) { return QFile::encodeName(path); }

class SystemFileOperations : public NightjarMigrationFileOperations {
public:
    bool exists(const QString& path) override
    {
        struct stat status;
        // lstat does not follow links, so a symbolic link with a missing target still exists and
        // is moved as a link.
        return lstat(native(path).constData(), &status) == 0;
    }

    bool move(const QString& from, const QString& to, QString* errorText) override
    {
        if (rename(native(from).constData(), native(to).constData()) == 0)
            return true;
        // EXDEV means the two paths lie on different file systems, which rename cannot cross.
        // Other errors would not be cured by copying and are returned.
        if (errno != EXDEV)
            return fail(errno, errorText);
        // The cache and the data folder may lie on different file systems.
        std::error_code error;
        std::filesystem::copy(native(from).constData(), native(to).constData(),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::copy_symlinks,
                              error);
        if (error) {
            std::error_code ignored;
            // Removes a partial copy so that it is not taken for the moved entry; the source has
            // not been touched yet.
            std::filesystem::remove_all(native(to).constData(), ignored);
            return fail(error.value(), errorText);
        }
        // The source is deleted last, once the copy is complete.
        return remove(from, errorText);
    }

    bool remove(const QString& path, QString* errorText) override
    {
        std::error_code error;
        std::filesystem::remove_all(native(path).constData(), error);
        // A path that is already gone counts as removed. fail returns false, so it fills in the
        // text and gives the result in one expression.
        return !error || error.value() == ENOENT || fail(error.value(), errorText);
    }

private:
    static bool fail(int error, QString* errorText)
    {
        *errorText = nightjarPosixError(error).localizedDescription();
        return false;
    }
};

// The format needs %1 for the path and %2 for the error. A failure is only logged and does not
// reach the caller.
void removeLogged(NightjarMigrationFileOperations& files, const QString& path, const QString& format)
{
    QString error;
    if (!files.remove(path, &error))
        nightjarLog(NightjarLogLevel::Error, format.arg(path, error));
}

// Moves the old entry to the new location. What was there is moved aside first and put back
// when the move fails, so that a failed move loses nothing.
bool moveEntry(NightjarMigrationFileOperations& files, const QString& from, const QString& to)
{
    // A sibling of the target, such as state.json.migrating.
    const QString aside = to + QStringLiteral(".migrating");
    QString error;
    // For folders this is the usual case, even on a first run, because the NightjarFileLocations
    // constructor has already created the sessions, breadcrumbs and report folders.
    const bool hadEntry = files.exists(to);
    if (hadEntry) {
        // rename cannot replace a folder that has content, so an aside entry left from an earlier
        // run must go first.
        files.remove(aside, &error);
        if (!files.move(to, aside, &error)) {
            nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not move %1 to %2: %3").arg(from, to, error));
            return false;
        }
    }
    if (!files.move(from, to, &error)) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not move %1 to %2: %3").arg(from, to, error));
        QString restoreError;
        if (hadEntry && !files.move(aside, to, &restoreError))
            nightjarLog(NightjarLogLevel::Error, restoreError);
        return false;
    }
    if (hadEntry)
        removeLogged(files, aside, QStringLiteral("%1: %2"));
    return true;
}

} // namespace

std::unique_ptr<NightjarMigrationFileOperations> NightjarStorageMigratorV0V1::systemFileOperations()
{
    return std::make_unique<SystemFileOperations>();
}

bool NightjarStorageMigratorV0V1::migrate(const QString& bundleName, const NightjarFileLocations& locations)
{
    QString cache = qEnvironmentVariable("XDG_CACHE_HOME");
    // An unset or relative XDG_CACHE_HOME falls back to HOME: /home/u gives /home/u/.cache. If
    // HOME is not absolute either, nothing is migrated.
    if (!QDir::isAbsolutePath(cache)) {
        const QString home = qEnvironmentVariable("HOME");
        cache = QDir::isAbsolutePath(home) ? home + QStringLiteral("/.cache") : QString();
    }
    if (cache.isEmpty()) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Could not migrate v0 data to v1."));
        return false;
    }
    const auto files = systemFileOperations();
    return migrate(cache, bundleName.isEmpty() ? nightjarProcessName() : bundleName, locations, *files);
}

// Returns true also when there was nothing to move.
bool NightjarStorageMigratorV0V1::migrate(const QString& cache, const QString& bundleName,
                                          const NightjarFileLocations& locations,
                                          NightjarMigrationFileOperations& files)
{
    // Sessions and reports had a subfolder per bundle name, so for the name app the folder
    // Sessions/app becomes the new sessions folder as a whole.
    const std::vector<std::pair<QString, QString>> moves = {
        {cache + QStringLiteral("/nightjar_handled_crash.txt"), locations.flagHandledCrash()},
        {cache + QStringLiteral("/nightjar/config.json"), locations.configuration()},
        {cache + QStringLiteral("/nightjar/metadata.json"), locations.metadata()},
        {cache + QStringLiteral("/nightjar/state.json"), locations.state()},
        {cache + QStringLiteral("/nightjar/state/system_state.json"), locations.systemState()},
        {cache + QStringLiteral("/nightjar/breadcrumbs"), locations.breadcrumbs()},
        {cache + QStringLiteral("/Sessions/") + bundleName, locations.sessions()},
        {cache + QStringLiteral("/TalonReports/") + bundleName, locations.crashReports()},
    };
    bool allMoved = true;
    // A failed move does not end the loop; the remaining entries still get their turn.
    for (const auto& [from, to] : moves) {
        if (files.exists(from) && !moveEntry(files, from, to))
            allMoved = false;
    }
    // After a failed move the old folders still hold data: they stay for the next start.
    if (!allMoved)
        return false;
    // Failures from here on are logged but do not change the result, since the data has been moved
    // by now.
    for (const char* leftOver : {"nj_kvstore", "nightjar", "TalonReports", "Sessions"}) {
        removeLogged(files, cache + QLatin1Char('/') + QLatin1String(leftOver),
                     QStringLiteral("Could not remove %1: %2"));
    }
    // The parent of "<root>/events" is the root, so this removes "<root>/kvstore" in the new tree,
    // not in the cache.
    removeLogged(files, QFileInfo(locations.events()).path() + QStringLiteral("/kvstore"), QStringLiteral("%1: %2"));
    return true;
}
