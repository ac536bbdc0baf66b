/*
 * Checks the folder tree that storage lives in and the reporter that its failures go to.
 * rootDirectoryFor creates the versioned root under a data folder, and a NightjarFileLocations
 * built from that root creates four subfolders and names the files beside them. The shared
 * internal error reporter is state of the whole process, so the tests that set it do so through
 * passesInChild and hand back one bool. A block raised before a reporter exists waits for one,
 * which lets a test set the reporter after the failure.
 */
#include "crashreport/reports/NightjarFileLocations.h"

#include "base/testing/ScratchFolder.h"
#include "crashreport/support/NightjarInternalErrorReporting.h"
#include "crashreport/tests/ChildProcess.h"
#include "crashreport/tests/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cstdio>
#include <sys/stat.h>

namespace {

struct Report {
    QString errorClass, context, message;
};

// Keeps the arguments of plain errors for later comparison and ignores exceptions and recrashes.
// The tests hold it by shared_ptr, so they can still read the reports after another reporter has
// taken its place.
class RecordingReporter : public NightjarInternalErrorReporting {
public:
    void reportErrorWithClass(const QString& errorClass, const QString& context, const QString& message,
                              const QVariantMap&) override
    {
        reports.push_back({errorClass, context, message});
    }
    void reportException(const QString&, const QString&, const std::vector<uintptr_t>&, const QVariantMap&,
                         const QString&) override
    {}
    void reportRecrash(const QVariantMap&) override {}
    std::vector<Report> reports;
};

class FileLocations : public ::testing::Test {
protected:
    ScratchFolder data;
};

TEST_F(FileLocations, TreeUnderTheDataFolder)
{
    crashreporttest::LogCapture log;
    const QString root = NightjarFileLocations::rootDirectoryFor(data.qtPath(), "com.velmo.Kestrin");
    EXPECT_EQ(root, data.qtPath() + "/com.nightjar.Nightjar/com.velmo.Kestrin/v1");
    struct stat status;
    ASSERT_EQ(stat(QFile::encodeName(root).constData(), &status), 0);
    // The mask strips the file type bits from st_mode and leaves the permissions, which must give
    // access to the owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0700u);

    const NightjarFileLocations locations(root);
    for (const QString& directory :
         {locations.events(), locations.sessions(), locations.breadcrumbs(), locations.crashReports()}) {
        EXPECT_TRUE(QFileInfo(directory).isDir()) << directory.toStdString();
    }
    EXPECT_EQ(locations.events(), root + "/events");
    EXPECT_EQ(locations.sessions(), root + "/sessions");
    EXPECT_EQ(locations.breadcrumbs(), root + "/breadcrumbs");
    EXPECT_EQ(locations.crashReports(), root + "/TalonReports");
    EXPECT_EQ(locations.appHangEvent(), root + "/app_hang.json");
    EXPECT_EQ(locations.flagHandledCrash(), root + "/nightjar_handled_crash.txt");
    EXPECT_EQ(locations.configuration(), root + "/config.json");
    EXPECT_EQ(locations.metadata(), root + "/metadata.json");
    EXPECT_EQ(locations.runContext(), root + "/run_context");
    EXPECT_EQ(locations.state(), root + "/state.json");
    EXPECT_EQ(locations.systemState(), root + "/system_state.json");
    // The four folders are the sole entries: the file paths checked above are just names, and
    // building the locations creates none of those files.
    EXPECT_EQ(QDir(root).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size(), 4);

    // A second start finds everything in place and says nothing.
    const NightjarFileLocations again(NightjarFileLocations::rootDirectoryFor(data.qtPath(), "com.velmo.Kestrin"));
    EXPECT_TRUE(log.lines().isEmpty()) << log.lines().join("\n").toStdString();
}

TEST_F(FileLocations, WithoutBundleIdentifierTheProcessNameIsUsed)
{
    // The expected folder name is that of the running test program, so renaming the executable
    // breaks this case.
    EXPECT_EQ(NightjarFileLocations::rootDirectoryFor(data.qtPath(), {}),
              data.qtPath() + "/com.nightjar.Nightjar/crashreport_tests/v1");
}

TEST_F(FileLocations, TheDataFolderComesFromTheEnvironment)
{
    // An empty XDG_DATA_HOME counts the same as an unset one, and both fall back to the folder
    // under HOME.
    EXPECT_EQ(NightjarFileLocations::dataFolder(), qEnvironmentVariable("XDG_DATA_HOME").isEmpty()
                                                       ? qEnvironmentVariable("HOME") + "/.local/share"
                                                       : qEnvironmentVariable("XDG_DATA_HOME"));
}

TEST_F(FileLocations, FailedCreationsAreLoggedAndTheFirstIsReportedOnce)
{
    // A path through a regular file cannot be created, not even by root.
    QFile blocker(data.qtPath() + "/file");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    const QString dataFolder = blocker.fileName() + "/data";
    EXPECT_TRUE(crashreporttest::passesInChild([&] {
        crashreporttest::LogCapture log;
        const NightjarFileLocations locations(NightjarFileLocations::rootDirectoryFor(dataFolder, "com.velmo.Kestrin"));
        const QStringList lines = log.lines();
        // The failed root does not stop the constructor from trying its subfolders, so one line
        // comes from the root and four from the folders below it.
        bool ok = lines.size() == 5; // the root and its four directories
        for (const QString& line : lines) {
            ok = ok && line.startsWith("[Nightjar] [ERROR] Could not create directory " + dataFolder) &&
                 line.endsWith(": Not a directory");
        }
        // Set after the failures on purpose: the report has been waiting and is delivered when the
        // reporter arrives. Its context is the last part of the path that failed, here v1 for the
        // root, which shows that the first failure is the one reported.
        auto reporter = std::make_shared<RecordingReporter>();
        nightjarSetSharedInternalErrorReporter(reporter);
        ok = ok && reporter->reports.size() == 1 && reporter->reports[0].errorClass == "Could not create directory" &&
             reporter->reports[0].context == "v1" &&
             reporter->reports[0].message == "NSPOSIXErrorDomain 20: Not a directory";
        // Later failures are logged only.
        NightjarFileLocations::ensureDirectoryExists(dataFolder + "/more");
        // The sixth log line comes from this extra call, while the number of reports stays at one.
        ok = ok && reporter->reports.size() == 1 && log.lines().size() == 6;
        if (!ok)
            fprintf(stderr, "%s\n", qPrintable(log.lines().join('\n')));
        return ok;
    }));
}

TEST_F(FileLocations, WithoutADataFolderAPrivateTemporaryFolderIsUsed)
{
    crashreporttest::LogCapture log;
    // Noted beforehand because an empty data folder joined with the subfolder name would give a
    // path at the filesystem root. Comparing before and after shows that this call made no such
    // tree, even on a machine that already has one.
    const bool rootTreeExisted = QFileInfo::exists("/com.nightjar.Nightjar");
    const QString root = NightjarFileLocations::rootDirectoryFor({}, "com.velmo.Kestrin");
    EXPECT_TRUE(root.startsWith(QDir::tempPath() + "/com.nightjar.Nightjar-")) << root.toStdString();
    EXPECT_TRUE(QFileInfo(root).isDir());
    struct stat status;
    // Drops the last three parts of the path. For
    // /tmp/com.nightjar.Nightjar-ab/com.nightjar.Nightjar/com.velmo.Kestrin/v1 that leaves
    // /tmp/com.nightjar.Nightjar-ab, the folder whose permissions keep other users out.
    const QString privateFolder = root.section('/', 0, -4);
    ASSERT_EQ(stat(QFile::encodeName(privateFolder).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
    EXPECT_EQ(QFileInfo::exists("/com.nightjar.Nightjar"), rootTreeExisted);
    ASSERT_EQ(log.lines().size(), 1);
    EXPECT_TRUE(log.lines()[0].startsWith("[Nightjar] [ERROR] Could not locate directory for storage: "));
    // This tree lies outside the fixture's scratch folder, so the test has to remove it itself.
    QDir(privateFolder).removeRecursively();
}

TEST(InternalErrorReporting, OnlyTheLastPendingBlockRunsOnceAReporterIsSet)
{
    EXPECT_TRUE(crashreporttest::passesInChild([] {
        auto report = [](const char* context) {
            // The pointer is captured by value because a pending block runs after report has
            // returned. The string literals it points to live as long as the program.
            nightjarPerformWithInternalErrorReporter([context](NightjarInternalErrorReporting& reporter) {
                reporter.reportErrorWithClass("class", context, "message", {});
            });
        };
        report("first");
        report("second");
        auto reporter = std::make_shared<RecordingReporter>();
        nightjarSetSharedInternalErrorReporter(reporter);
        // The second block took the place of the first, so one report arrives and it is the later
        // one.
        bool ok = reporter->reports.size() == 1 && reporter->reports[0].context == "second";
        report("third"); // with a reporter, at once
        // Swapped before the count is checked: had the third block been held back, it would have
        // gone to this new reporter and the old one would still have a single report.
        nightjarSetSharedInternalErrorReporter(std::make_shared<RecordingReporter>());
        return ok && reporter->reports.size() == 2 && reporter->reports[1].context == "third";
    }));
}

} // namespace
