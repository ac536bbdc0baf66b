/*
 * Checks the move of files from the old cache layout to the current locations, using real files in
 * scratch folders. migrate() receives its file operations from outside, so one test can make a
 * chosen move fail while the rest reach the disk. An old entry replaces the new one as a whole,
 * but only if its move succeeds; otherwise both stay as they were. The return value and the
 * captured log tell the caller whether anything went wrong.
 */
#include "crashreport/reports/NightjarStorageMigratorV0V1.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/tests/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Creates missing parent folders first, because opening a file for writing does not. The file
// closes as it goes out of scope, so the content is on disk when the helper returns.
void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The marker text keeps an absent file distinct from an empty one in the comparisons.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// The system's operations, except that moves of one source fail.
class FailingMoves : public NightjarMigrationFileOperations {
public:
    explicit FailingMoves(QString failingSource) : m_failingSource(std::move(failingSource)) {}
    bool exists(const QString& path) override { return m_system->exists(path); }
    bool move(const QString& from, const QString& to, QString* errorText) override
    {
        // The whole path must match, so a move out of any other path, such as one that puts an
        // existing folder back, still succeeds. The error text is filled in because the migrator
        // adds it to its log line.
        if (from == m_failingSource) {
            *errorText = "injected failure";
            return false;
        }
        return m_system->move(from, to, errorText);
    }
    bool remove(const QString& path, QString* errorText) override { return m_system->remove(path, errorText); }

private:
    QString m_failingSource;
    std::unique_ptr<NightjarMigrationFileOperations> m_system = NightjarStorageMigratorV0V1::systemFileOperations();
};

class StorageMigrator : public ::testing::Test {
protected:
    ScratchFolder cache;
    ScratchFolder data;
    // Built from the data folder's path, so it has to stay declared after data: members are
    // initialised in declaration order.
    NightjarFileLocations locations{data.qtPath() + "/v1"};
    std::unique_ptr<NightjarMigrationFileOperations> system = NightjarStorageMigratorV0V1::systemFileOperations();
};

TEST_F(StorageMigrator, OldEntriesReplaceTheNewOnes)
{
    // Old and new reports have different file names, so a merge of the two folders would leave
    // both and be noticed.
    writeFile(cache.qtPath() + "/TalonReports/Kestrin/CrashReport-old.json", "old report");
    writeFile(locations.crashReports() + "/CrashReport-new.json", "new report");
    writeFile(cache.qtPath() + "/nightjar/state/system_state.json", "old state");
    writeFile(cache.qtPath() + "/nightjar/breadcrumbs/1.json", "crumb");
    // Neither the old nor the new key-value store is carried over; both must be gone afterwards.
    writeFile(cache.qtPath() + "/nj_kvstore/x", "x");
    writeFile(data.qtPath() + "/v1/kvstore/y", "y");

    crashreporttest::LogCapture log;
    EXPECT_TRUE(NightjarStorageMigratorV0V1::migrate(cache.qtPath(), "Kestrin", locations, *system));
    EXPECT_EQ(QDir(locations.crashReports()).entryList(QDir::Files), QStringList{"CrashReport-old.json"});
    EXPECT_EQ(readFile(locations.systemState()), "old state");
    EXPECT_EQ(readFile(locations.breadcrumbs() + "/1.json"), "crumb");
    // The whole cache folder must be empty, including the parent folders that only held moved
    // entries.
    EXPECT_EQ(QDir(cache.qtPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    EXPECT_FALSE(QFileInfo::exists(data.qtPath() + "/v1/kvstore"));
    // The .migrating name must not outlast the move, whether it succeeds or, as in the next test,
    // fails.
    EXPECT_FALSE(QFileInfo::exists(locations.crashReports() + ".migrating"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

TEST_F(StorageMigrator, AFailedMoveKeepsWhatWasThere)
{
    writeFile(cache.qtPath() + "/TalonReports/Kestrin/CrashReport-old.json", "old report");
    writeFile(locations.crashReports() + "/CrashReport-new.json", "new report");
    // The failing source is the folder migrate() moves, not the report file inside it.
    FailingMoves files(cache.qtPath() + "/TalonReports/Kestrin");

    crashreporttest::LogCapture log;
    EXPECT_FALSE(NightjarStorageMigratorV0V1::migrate(cache.qtPath(), "Kestrin", locations, files));
    EXPECT_EQ(readFile(locations.crashReports() + "/CrashReport-new.json"), "new report");
    EXPECT_FALSE(QFileInfo::exists(locations.crashReports() + ".migrating"));
    // The old entry stays too, for the next start to try again.
    EXPECT_EQ(readFile(cache.qtPath() + "/TalonReports/Kestrin/CrashReport-old.json"), "old report");
    ASSERT_FALSE(log.lines().isEmpty());
    // The failed move is the first thing logged, with source, target and the text set by
    // FailingMoves.
    EXPECT_EQ(log.lines()[0], "[Nightjar] [ERROR] Could not move " + cache.qtPath() + "/TalonReports/Kestrin to " +
                                  locations.crashReports() + ": injected failure");
}

TEST_F(StorageMigrator, NothingToMove)
{
    crashreporttest::LogCapture log;
    // Having no old entries counts as success and logs nothing, so a first start is not reported
    // as a problem.
    EXPECT_TRUE(NightjarStorageMigratorV0V1::migrate(cache.qtPath(), "Kestrin", locations, *system));
    EXPECT_TRUE(log.lines().isEmpty());
    EXPECT_TRUE(QFileInfo(locations.events()).isDir());
}

} // namespace
