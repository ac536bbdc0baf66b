#pragma once

#include <QString>

#include <memory>

class NightjarFileLocations;

// The file operations the migration makes, so that tests can make one fail.
class NightjarMigrationFileOperations {
public:
    virtual ~NightjarMigrationFileOperations() = default;
    virtual bool exists(const QString& path) = 0;
    // Moves a file or folder; on failure errorText says why.
    virtual bool move(const QString& from, const QString& to, QString* errorText) = 0;
    // Removes a file or folder; a missing one counts as removed without error.
    virtual bool remove(const QString& path, QString* errorText) = 0;
};

// Moves the entries of the old storage layout under the cache folder into the storage tree,
// once at start-up.
class NightjarStorageMigratorV0V1 {
public:
    // YES when every old entry that existed was moved. The old layout is named after the bundle
    // name (the process name when empty).
    static bool migrate(const QString& bundleName, const NightjarFileLocations& locations);
    // The same with the given cache folder, storage tree and file operations.
    static bool migrate(const QString& cacheFolder, const QString& bundleName, const NightjarFileLocations& locations,
                        NightjarMigrationFileOperations& files);
    static std::unique_ptr<NightjarMigrationFileOperations> systemFileOperations();
};
