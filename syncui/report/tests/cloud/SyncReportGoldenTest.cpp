/*
 * Compares one complete report with a stored text, so that any change in wording, order or spacing
 * shows up. The test builds a set-up with phone, folder, OneDrive, iCloud and Dropbox locations,
 * puts a sync log in place and generates the report. What depends on the machine or the run is
 * removed before the comparison. With an environment variable set, the same test writes the stored
 * text anew.
 */
#include "app/tests/keyring/KeyringTestSupport.h"
#include "appkit/UserPreferences.h"
#include "sync/locations/FolderTarget.h"
#include "sync/run/SyncMain.h"
#include "synclocations/clouddrive/app/CloudDriveTarget.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/report/tests/support/FakeDropboxAccount.h"
#include "syncui/report/tests/support/SyncReportTestSupport.h"

#include <QDir>
#include <QFile>

namespace {

QString fixture(const QString& name)
{
    QFile file(QStringLiteral(KESTRIN_SYNCREPORT_TEST_DATA "/") + name);
    // If the file cannot be opened the test fails here, and the empty text returned then differs
    // from the report as well.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
    return QString::fromUtf8(file.readAll());
}

} // namespace

// Every kind of location at once, links in every direction, an open wallet that is not linked and
// a sync log: the whole report, its host, version, system and date lines and the scratch folder
// masked, equals the golden text.
class SyncReportGolden : public SyncReportTest {};

TEST_F(SyncReportGolden, WholeReport)
{
    SKIP_WITHOUT_KEYRING();
    addCloudDriveTargetClasses(targetClasses);
    iCloudTarget::addClassTo(targetClasses);
    addPhoneTargetClasses(targetClasses, {});

    const QString home = touch("Home.wlt");
    const QString work = touch("Work.wlt");
    const QString open = touch("Open.wlt");
    // Linked below but never created, which brings in the wording for a missing wallet; Open.wlt
    // is the reverse, there but not linked.
    const QString gone = dir.filePath("Gone.wlt");

    const std::unique_ptr<clouddrivetesting::FakeCloudDrive> oneDrive = clouddrivetesting::makeFakeOneDrive();
    oneDrive->uploadFromElsewhere("Home.cwlt", "h");
    oneDrive->uploadFromElsewhere("Budget.cwlt", "b");
    const std::shared_ptr<CloudDriveTarget> od = oneDrive->makeTarget("od-refresh");
    od->setEmail("ann@example.com");

    FakeDropboxAccount dropbox;
    addDropboxTargetClass(targetClasses, *dropbox.access());
    for (const char* name : {"a.cwlt", "b.wlt", "c.CWLT"})
        dropbox.server.putFile(name, "x");
    dropbox.server.setPageSize(2);

    const QString drive = dir.filePath("iCloud Drive");
    // The preference and the folders below it share one root in the scratch folder, so the test
    // does not touch a real iCloud Drive folder.
    UserPreferences::setICloudDriveFolder(drive);
    const QString documents = iCloudDriveFolder::documentsPath(iCloudDriveFolder::containerPath(drive));
    ASSERT_TRUE(QDir().mkpath(documents));
    // Creates an empty file: the temporary QFile closes it at the end of the statement.
    ASSERT_TRUE(QFile(documents + "/Home.wlt").open(QIODevice::WriteOnly));
    const auto iCloud = std::make_shared<iCloudTarget>(QString(), "iCloud Drive");

    const std::shared_ptr<Target> stick = folderTarget("Stick");
    storeSetUp(
        {{std::make_shared<IPhoneTarget>("4f1c2a9e-6b3d-4e8f-9a70-1d2c3b4a5f60", "Ann's iPhone", SecretSealing()), home,
          0},
         {stick, home, 0},
         {stick, gone, 1},
         {od, home, 1},
         {iCloud, home, 2},
         {iCloud, work, 3},
         {od, work, 0},
         {dropbox.target("Ann's Dropbox"), work, 2}});

    // QFile::copy() does not overwrite, so this relies on SetUp() having removed any earlier log.
    ASSERT_TRUE(QFile::copy(QStringLiteral(KESTRIN_SYNCREPORT_TEST_DATA "/KestrinSyncLog.html"), SyncMain::logPath()));

    const GenerateReportResult result = generate(open, {{}, oneDrive->windowCaches(), {}, dropbox.access()});
    EXPECT_TRUE(result.succeeded());
    // body() drops the first five lines; the scratch path, which differs from run to run, is
    // replaced by a fixed word.
    const QString masked = body(result.report).replace(dir.qtPath(), "<scratch>");
    EXPECT_EQ(masked, fixture("sync-report.txt"));
    // Comes after an EXPECT, which does not stop the test, so a text that differs still gets
    // written. That run fails all the same; the next one reads the new file.
    if (qEnvironmentVariableIsSet("KESTRIN_WRITE_GOLDEN")) {
        QFile out(QStringLiteral(KESTRIN_SYNCREPORT_TEST_DATA "/sync-report.txt"));
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(masked.toUtf8());
    }
}
