/*
 * Tests the iCloud part of the report from the stored set-up to the saved file. An ordinary folder
 * plays the drive, and the fixture stores one iCloud location linked to one wallet. The tests
 * check the listing, two ways in which the folder can fail, and the window, where the failure must
 * show as an alert without costing the user the report.
 */
#include "syncui/report/tests/support/SyncReportTestSupport.h"

#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "base/testing/FileModesEnforced.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/report/SyncReportController.h"

#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// The spaces between the words are no-break spaces, so an ordinary literal would not match. No
// sync log exists here, and each report therefore ends with this text.
const QString kNoLog =
    QString("\nSync Log:\n\n  No") + QChar(0x00A0) + "Sync" + QChar(0x00A0) + "Log" + QChar(0x00A0) + "available";

} // namespace

// The cloud-drive folder that stands for iCloud Drive, with wallets in Kestrin's Documents folder.
class SyncReportICloud : public SyncReportTest {
protected:
    void SetUp() override
    {
        SyncReportTest::SetUp();
        // The saved set-up is read back through this table, so the iCloud class must be in it
        // before a report is generated.
        iCloudTarget::addClassTo(targetClasses);
        UserPreferences::setICloudDriveFolder(drive);
        ASSERT_TRUE(QDir().mkpath(documents));
        // The two wallets differ in the case of their ending, and both must be listed. The text
        // file and the hidden wallet must not.
        for (const char* name : {"b.wlt", "A.WLT", "notes.txt", ".hidden.wlt"})
            ASSERT_TRUE(QFile(documents + '/' + name).open(QIODevice::WriteOnly));
        storeSetUp({{std::make_shared<iCloudTarget>(QString(), "iCloud Drive"), touch("Home.wlt"), 0}});
    }

    // Members are initialized in the order they are declared, so the drive has to stand before the
    // documents path made from it.
    QString drive = dir.filePath("iCloud Drive");
    QString documents = iCloudDriveFolder::documentsPath(iCloudDriveFolder::containerPath(drive));
};

TEST_F(SyncReportICloud, ListsTheFoldersWallets)
{
    const GenerateReportResult result = generate(dir.filePath("Home.wlt"));
    EXPECT_TRUE(result.succeeded());
    EXPECT_TRUE(
        result.report.contains("\n  Cloud Sync (iCloud), iCloud Drive\n    " + dir.filePath("Home.wlt") + " - Sync\n"))
        << result.report.toStdString();
    // The wallets come in name order, not in the order they were created, and the Dropbox line
    // stands before the iCloud part.
    EXPECT_TRUE(result.report.endsWith(
        "\nCloud Wallets:\n  No Dropbox Locations\n    iCloud:\n      A.WLT\n      b.wlt\n" + kNoLog))
        << result.report.toStdString();
}

TEST_F(SyncReportICloud, AnotherAccountOrAnUnreadableFolderIsAnError)
{
    struct Case {
        const char* what;
        std::function<void()> change;
    };
    const std::vector<Case> cases = {
        {"folder of another account", [&] { UserPreferences::setICloudDriveFolder(dir.filePath("elsewhere")); }},
        {"Documents unreadable", [&] { QFile::setPermissions(documents, QFileDevice::WriteOwner); }},
    };
    for (const Case& c : cases) {
        // Each case starts from a working drive, so that the change made by the one before cannot
        // cause its failure.
        UserPreferences::setICloudDriveFolder(drive);
        QFile::setPermissions(documents, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        c.change();
        // The superuser is not bound by file modes, so the unreadable folder fails only where they
        // are enforced.
        withFileModesEnforced([&] {
            const GenerateReportResult result = generate("/w.wlt");
            EXPECT_FALSE(result.succeeded()) << c.what;
            EXPECT_TRUE(result.iCloudFailed) << c.what;
            EXPECT_FALSE(result.dropboxFailed) << c.what;
            EXPECT_EQ(result.errorMessage, "Error getting iCloud information.") << c.what;
            EXPECT_TRUE(result.report.endsWith("\n    iCloud:\n      Error getting iCloud information." + kNoLog))
                << c.what << result.report.toStdString();
        });
    }
    // Gives the modes back, so that the folder can be read and emptied again.
    QFile::setPermissions(documents, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// The window tells of the failure, then shows the report, which can be saved.
TEST_F(SyncReportICloud, WindowShowsTheFailureAndKeepsTheReport)
{
    UserPreferences::setICloudDriveFolder(dir.filePath("elsewhere"));
    apptesting::ScriptedSeams seams;
    const QString saved = dir.filePath("report.txt");
    // The answers are prepared beforehand, because the call that shows the window returns only
    // when it has closed.
    seams.alerts.expect("Error accessing cloud account(s)");
    seams.panels.answer(saved);
    // The controller keeps a reference to these kinds, so they are declared first and outlive it.
    SyncLocationKinds noCloudAccounts{.targetClasses = targetClasses};
    syncui::SyncReportController controller{noCloudAccounts};
    seams.modal.expect([&](QDialog& window) {
        EXPECT_TRUE(window.findChild<QPlainTextEdit*>("textView")->toPlainText().contains("Error getting iCloud"));
        apptesting::click(window, "saveButton");
        apptesting::click(window, "closeButton");
    });
    controller.showSyncReportWindowWithOpenWallet("/w.wlt", {});
    // Stops the test if no alert came, since the next lines read the first one.
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText, "Error getting iCloud information.");
    EXPECT_EQ(seams.alerts.shown()[0].buttons, QStringList{"Ok"});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The window is gone by now; the controller still holds the text, and the file must match it
    // byte for byte.
    EXPECT_EQ(file.readAll(), controller.report().toUtf8());
}
