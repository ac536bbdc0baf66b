/*
 * Checks the report for accounts that are asked over the network, and above all when it counts as
 * complete. The Dropbox and OneDrive requests stop at proxies, so a test can look at the report or
 * its window while answers are outstanding and then release the services one by one. The last test
 * makes the Dropbox listing fail and follows the error into the result, the report text, the alert
 * and the saved file.
 */
#include "app/tests/keyring/KeyringTestSupport.h"
#include "appkit/testing/AppTestKit.h"
#include "base/PlatformFactory.h"
#include "base/testing/EventLoopTesting.h"
#include "rest/testing/FakeGraphServer.h"
#include "rest/testing/FakeOAuthServer.h"
#include "synclocations/drivetable/CloudDrives.h"
#include "synclocations/onedrive/OneDriveCache.h"
#include "synclocations/onedrive/app/OneDriveTarget.h"
#include "syncui/report/SyncReport.h"
#include "syncui/report/SyncReportController.h"
#include "syncui/report/tests/support/FakeDropboxAccount.h"
#include "syncui/report/tests/support/HoldingProxy.h"
#include "syncui/report/tests/support/SyncReportTestSupport.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>

// A Dropbox account whose credentials the store keeps and a OneDrive account, each service behind a
// proxy that holds its requests until the test lets them through.
class SyncReportAccounts : public SyncReportTest {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_KEYRING();
        SyncReportTest::SetUp();
        // Both kinds of target are registered before locations is given the classes and before the
        // set-up is stored.
        addCloudDriveTargetClasses(targetClasses);
        addDropboxTargetClass(targetClasses, *dropbox.access());
        // FakeDropboxAccount points the process at its own server when constructed; from here on
        // the requests go to the proxy in front of it.
        dropbox.sendThrough(dropboxProxy.base());
        locations.dropboxAccess = dropbox.access();
        locations.targetClasses = targetClasses;

        // Only the Graph calls go through the proxy. Token requests reach the OAuth fake directly,
        // so they are not held and do not count in graphProxy.arrived().
        locations.cloudDriveCaches[Sync::kLocationOneDrive] = [this](const wchar_t* token) {
            cpprestlib::OneDriveEndpoints endpoints;
            endpoints.graph = QString::fromStdString(graphProxy.base()).toStdWString();
            endpoints.login = oauth.base();
            return cpplib::TCRefPtr<Sync::OneDriveCache>(new Sync::OneDriveCache(GetPlatform(), token, endpoints));
        };
        graph.addItem("approot", "Home.cwlt", "h");
        graph.addItem("approot", "Notes.txt", "n");
        // Only a.cwlt belongs in the report: b.wlt has another extension, and c.CWLT shows that
        // the match is case-sensitive. On OneDrive, Notes.txt is the one to be left out.
        for (const char* name : {"a.cwlt", "b.wlt", "c.CWLT"})
            dropbox.server.putFile(name, "x");
        // Three files at two per page need a second request, to list_folder/continue, so the
        // report has to follow the paging.
        dropbox.server.setPageSize(2);

        auto oneDriveTarget = std::make_shared<OneDriveTarget>("u1", "od-refresh", "My OneDrive");
        oneDriveTarget->setEmail("bob@example.com");
        storeSetUp(
            {{dropbox.target("Ann's Dropbox"), touch("Home.wlt"), 0}, {oneDriveTarget, dir.filePath("Home.wlt"), 0}});
    }
    void TearDown() override
    {
        // Lets go of requests still held when a test stopped early at an ASSERT. After a test that
        // released them itself this is a second call, so release() has to bear being repeated.
        dropboxProxy.release();
        graphProxy.release();
        SyncReportTest::TearDown();
    }

    FakeDropboxAccount dropbox;
    // Each proxy is built from the base of the server declared before it. Members are destroyed in
    // reverse order, so a proxy also goes before its server.
    HoldingProxy dropboxProxy{dropbox.server.base()};
    resttesting::FakeGraphServer graph;
    HoldingProxy graphProxy{graph.base()};
    resttesting::FakeOAuthServer oauth{"/common/oauth2/v2.0/token"};
    SyncLocationKinds locations;
};

TEST_F(SyncReportAccounts, QueriesGoOutTogetherAndTheReportWaitsForTheLast)
{
    std::optional<GenerateReportResult> result;
    SyncReport::create(locations)->generate("/w.wlt", {}, [&](const GenerateReportResult& done) { result = done; });
    // Nothing has been released yet. If the second service were asked only after the first had
    // answered, this wait would fail.
    ASSERT_TRUE(apptesting::waitUntil([&] { return dropboxProxy.arrived() >= 1 && graphProxy.arrived() >= 1; }));
    EXPECT_FALSE(result);

    dropboxProxy.release();
    // The request for the second page shows that Dropbox's first answer has been handled.
    ASSERT_TRUE(
        apptesting::waitUntil([&] { return dropbox.server.requestCount("/2/files/list_folder/continue") == 1; }));
    // Gives a report that finishes too early the time to do so; without it the check below could
    // pass just because the callback had not run yet.
    kestrintesting::runEventsFor(50);
    EXPECT_FALSE(result) << "finished before OneDrive answered";

    graphProxy.release();
    ASSERT_TRUE(apptesting::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->succeeded());
    EXPECT_TRUE(result->report.contains("\n    Dropbox:\n      Ann's Dropbox (Email: ann@example.com, Auth: SLT)\n"
                                        "        a.cwlt\n"
                                        "\n    OneDrive:\n      My OneDrive (Email: bob@example.com)\n"
                                        "        Home.cwlt\n"
                                        "\nSync Log:\n"))
        << result->report.toStdString();
}

TEST_F(SyncReportAccounts, WindowStaysOpenAndBusyUntilTheLastAnswer)
{
    apptesting::ScriptedSeams seams;
    syncui::SyncReportController controller{locations};
    seams.modal.expect([&](QDialog& window) {
        auto& close = *window.findChild<QPushButton*>("closeButton");
        auto& save = *window.findChild<QPushButton*>("saveButton");
        // The script starts while the report is being built. Once a Graph request is held, the
        // busy state lasts until the release below, so the checks in between do not depend on
        // timing.
        ASSERT_TRUE(apptesting::waitUntil([&] { return graphProxy.arrived() >= 1; }));
        EXPECT_FALSE(close.isEnabled());
        EXPECT_FALSE(save.isEnabled());
        EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_TRUE(window.findChild<QProgressBar*>("progressIndicator")->isVisible());
        // close() and reject() are separate ways out of a dialog, and neither may work while
        // answers are outstanding.
        EXPECT_FALSE(window.close());
        window.reject();
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.findChild<QPlainTextEdit*>("textView")->toPlainText().isEmpty());

        dropboxProxy.release();
        graphProxy.release();
        // The Close button is the sign of completion: it is enabled again when the report is
        // there.
        ASSERT_TRUE(apptesting::waitUntil([&] { return close.isEnabled(); }));
        EXPECT_TRUE(save.isEnabled());
        EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(window.findChild<QProgressBar*>("progressIndicator")->isVisible());
        EXPECT_TRUE(window.findChild<QPlainTextEdit*>("textView")->toPlainText().contains("a.cwlt"));
        apptesting::click(window, "closeButton");
    });
    controller.showSyncReportWindowWithOpenWallet("/w.wlt", {});
    EXPECT_TRUE(seams.modal.allRun());
}

TEST_F(SyncReportAccounts, DropboxListingFailureIsReportedAndTheReportKept)
{
    // No request has to be held here, so both proxies are opened before anything is asked.
    dropboxProxy.release();
    graphProxy.release();
    // Applies to one request only. It is set again below, because the window builds a second
    // report of its own.
    dropbox.server.failNext(
        "POST /2/files/list_folder",
        resttesting::jsonReply(
            409, "Conflict",
            R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})"));
    const QString text = "Dropbox invalid path: There is nothing at the given path.";

    const GenerateReportResult result = generate("/w.wlt", {.dropboxAccess = dropbox.access()});
    // A failed listing makes the result unsuccessful, yet the report is still filled, with the
    // error in place of the account's wallets.
    EXPECT_FALSE(result.succeeded());
    EXPECT_TRUE(result.dropboxFailed);
    EXPECT_EQ(result.errorMessage, text);
    // The error text brings no line break of its own: the one before "OneDrive:" ends its line, so
    // there is no blank line between the two services as there is after a listing that worked.
    EXPECT_TRUE(result.report.contains("\n    Dropbox:\n      Ann's Dropbox (Email: ann@example.com, Auth: SLT)\n"
                                       "        Error getting Dropbox information. " +
                                       text + "\n    OneDrive:"))
        << result.report.toStdString();

    apptesting::ScriptedSeams seams;
    seams.alerts.expect("Error accessing cloud account(s)");
    const QString saved = dir.filePath("report.txt");
    seams.panels.answer(saved);
    dropbox.server.failNext(
        "POST /2/files/list_folder",
        resttesting::jsonReply(
            409, "Conflict",
            R"({"error_summary": "path/not_found/..", "error": {".tag": "path", "path": {".tag": "not_found"}}})"));
    syncui::SyncReportController controller{locations};
    seams.modal.expect([&](QDialog& window) {
        ASSERT_TRUE(apptesting::waitUntil([&] { return window.findChild<QPushButton*>("closeButton")->isEnabled(); }));
        EXPECT_TRUE(window.findChild<QPlainTextEdit*>("textView")->toPlainText().contains("Error getting Dropbox"));
        // Saving has to work after the alert too; the file is compared with the controller's
        // report at the end.
        apptesting::click(window, "saveButton");
        apptesting::click(window, "closeButton");
    });
    controller.showSyncReportWindowWithOpenWallet("/w.wlt", {});
    // The alert appears once, with the same text as errorMessage above in its informative part.
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText, text);
    EXPECT_EQ(seams.alerts.shown()[0].buttons, QStringList{"Ok"});
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), controller.report().toUtf8());
}
