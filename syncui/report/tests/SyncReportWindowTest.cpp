/*
 * Drives the report window as a user would, with scripted answers for the modal window, the file
 * panel, the alerts and the clock. Most tests go through show(), which queues a script, lets the
 * controller open the window and checks that the script ran. What was saved is then compared with
 * the controller's report. One test drives the window directly to hold it in its busy state, and
 * one opens it through the service that the shell uses.
 */
#include "syncui/report/tests/support/SyncReportTestSupport.h"

#include "CurrentDocuments.h"
#include "appkit/testing/AppTestKit.h"
#include "sync/locations/SyncLocationKinds.h"
#include "syncui/report/SyncReportController.h"
#include "syncui/report/SyncReportWindow.h"
#include "syncui/run/SyncWindowsRegistration.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSysInfo>
#include <QTest>

namespace {

// Widgets are found by object name, so these names have to match the ones the window sets.
QPlainTextEdit& textView(QWidget& window) { return *window.findChild<QPlainTextEdit*>("textView"); }
QPushButton& button(QWidget& window, const char* name) { return *window.findChild<QPushButton*>(name); }

QByteArray contents(const QString& path)
{
    QFile file(path);
    // The marker makes a file that cannot be opened differ from an empty one, so a failed save
    // cannot pass as an empty report.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

class SyncReportWindowTest : public SyncReportTest {
protected:
    // Shows the report of the open wallet; the script gets the window and closes it.
    void show(const QString& walletPath, const std::function<void(QDialog&)>& script)
    {
        // The script has to be queued first, because it runs inside the controller's call below,
        // while the window is open.
        seams.modal.expect([&](QDialog& window) {
            window.resize(720, 560);
            script(window);
        });
        controller.showSyncReportWindowWithOpenWallet(walletPath, {});
        // Without this, a window that never opened would leave the checks in the script unrun and
        // the test green.
        EXPECT_TRUE(seams.modal.allRun());
    }

    apptesting::ScriptedSeams seams;
    // Declared before the controller, which is constructed from it. Only targetClasses is filled,
    // so no cloud service can be asked.
    SyncLocationKinds noCloudAccounts{.targetClasses = targetClasses};
    syncui::SyncReportController controller{noCloudAccounts};
};

TEST_F(SyncReportWindowTest, ShowsTheReportAndSavesItAsUtf8)
{
    const QString wallet = touch("Briefcase ünd Co.wlt");
    storeSetUp({{folderTarget("Stick"), wallet, 0}});
    // 2026-03-04 05:06:07 local time.
    const QDateTime pressed(QDate(2026, 3, 4), QTime(5, 6, 7));
    // The clock takes seconds since the epoch, made from a local time, so the file name reads
    // 05:06:07 in whatever time zone the test runs.
    seams.clock.set(pressed.toSecsSinceEpoch());
    const QString savedPath = dir.filePath("saved.txt");
    seams.panels.answer(savedPath);
    QString shown;
    show(wallet, [&](QDialog& window) {
        shown = textView(window).toPlainText();
        EXPECT_TRUE(textView(window).isReadOnly());
        EXPECT_TRUE(shown.contains("\n  Folder Sync, Stick (")) << shown.toStdString();
        EXPECT_TRUE(shown.contains(wallet + " - Sync\n"));
        EXPECT_FALSE(window.findChild<QProgressBar*>("progressIndicator")->isVisible());
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(button(window, "saveButton").isEnabled());
        ASSERT_TRUE(button(window, "closeButton").isEnabled());
        EXPECT_TRUE(apptesting::grabToPng(window, "sync-report"));
        apptesting::click(window, "saveButton");
        apptesting::click(window, "closeButton");
    });
    ASSERT_EQ(seams.panels.shown().size(), 1);
    const FilePanel& panel = seams.panels.shown().first();
    EXPECT_EQ(panel.kind, FilePanel::Kind::Save);
    // The panel's suggested name uses the same fallback for a machine without a host name. With
    // the clock set above, its end is "20260304-050607.txt".
    const QString host = QSysInfo::machineHostName().isEmpty() ? "No Name" : QSysInfo::machineHostName();
    EXPECT_EQ(panel.fileName, "Sync Report (" + host + ") 20260304-050607.txt");
    EXPECT_EQ(panel.allowedFileTypes, QStringList{"txt"});
    EXPECT_TRUE(panel.confirmOverwrite);
    // The report as it was built, its no-break spaces in UTF-8.
    EXPECT_EQ(contents(savedPath), controller.report().toUtf8());
    // The literal is split because a hex escape takes every hex digit that follows: in
    // "\xA0available" the first "a" would become part of the escape.
    EXPECT_TRUE(contents(savedPath).endsWith("No\xC2\xA0"
                                             "Sync\xC2\xA0"
                                             "Log\xC2\xA0"
                                             "available"));
    // QPlainTextEdit::toPlainText() turns no-break spaces into plain blanks, so the report has to
    // be changed in the same way before the two are compared. It is also why the file is checked
    // against the controller's report and not against the text shown.
    EXPECT_EQ(QString(controller.report()).replace(QChar(0x00A0), ' '), shown);
}

TEST_F(SyncReportWindowTest, SavingReplacesAnExistingFile)
{
    const QString savedPath = dir.filePath("old.txt");
    {
        QFile old(savedPath);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // Much longer than the report, so any old bytes left behind the new text would make the
        // comparison fail. The block closes the file before the window writes to it.
        old.write(QByteArray(100000, 'x'));
    }
    seams.panels.answer(savedPath);
    QString shown;
    show("/w.wlt", [&](QDialog& window) {
        shown = textView(window).toPlainText();
        apptesting::click(window, "saveButton");
        apptesting::click(window, "closeButton");
    });
    EXPECT_EQ(contents(savedPath), controller.report().toUtf8());
}

TEST_F(SyncReportWindowTest, WriteErrorIsShownAndTheReportStays)
{
    const QString unwritable = dir.filePath("no such folder/report.txt");
    const QString savedPath = dir.filePath("second try.txt");
    // The answers are used in order: the first press of Save gets a path in a folder that does not
    // exist and fails, the second gets a path that can be written.
    seams.panels.answer(unwritable);
    seams.panels.answer(savedPath);
    seams.alerts.expect(QString());
    QString shown;
    show("/w.wlt", [&](QDialog& window) {
        shown = textView(window).toPlainText();
        apptesting::click(window, "saveButton");
        ASSERT_EQ(seams.alerts.shown().size(), 1);
        EXPECT_TRUE(seams.alerts.shown().first().messageText.contains("report.txt"))
            << seams.alerts.shown().first().messageText.toStdString();
        // After the failure the window must still be open with its text unchanged, or the second
        // press would have nothing to save.
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(textView(window).toPlainText(), shown);
        apptesting::click(window, "saveButton");
        apptesting::click(window, "closeButton");
    });
    EXPECT_FALSE(QFile::exists(unwritable));
    EXPECT_EQ(contents(savedPath), controller.report().toUtf8());
}

TEST_F(SyncReportWindowTest, CannotBeClosedWhileTheReportIsBuilt)
{
    // Used without the controller, so the busy state lasts until showReport() is called.
    SyncReportWindow window;
    window.showGenerating();
    window.show();
    EXPECT_TRUE(window.findChild<QProgressBar*>("progressIndicator")->isVisible());
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(button(window, "saveButton").isEnabled());
    EXPECT_FALSE(button(window, "closeButton").isEnabled());
    EXPECT_FALSE(window.close());
    // Escape on a QDialog leads to reject(), which is a way out besides close(), so both have to
    // be refused.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_TRUE(window.isVisible());

    // An empty report cannot be saved; the window can be closed again.
    window.showReport(QString());
    EXPECT_FALSE(button(window, "saveButton").isEnabled());
    EXPECT_TRUE(button(window, "closeButton").isEnabled());
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.close());
}

TEST_F(SyncReportWindowTest, TheShellsCommandOpensIt)
{
    const SyncLocationKinds kinds;
    const std::unique_ptr<SyncWindowsService> service = makeSyncWindows(kinds);
    // Set only by the script; if the command opens no window, it stays false and the test fails.
    bool opened = false;
    seams.modal.expect([&](QDialog& window) {
        opened = window.objectName() == "syncReportWindow" &&
                 textView(window).toPlainText().contains("\nOpen wallet: /wallets/Open.wlt\n");
        apptesting::click(window, "closeButton");
    });
    service->showSyncReportWindowWithOpenWallet("/wallets/Open.wlt", CurrentDocuments());
    EXPECT_TRUE(opened);
}
