/*
 * These tests drive the folder wallet chooser, and the sync manager's Download button that opens
 * it, through scripted dialogs. A test queues its window scripts, panel answers and alert answers
 * before the call that needs them, and the call then runs against those queues. The chooser hands
 * back one path, which the tests compare with the files and bookmarks it leaves on disk. One test
 * goes on from the manager to a real sync run, and the last opens a cloud wallet in an application
 * object of its own.
 */
#include "AppTestSupport.h"
#include "ApplicationState.h"
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "SyncManagerTestSupport.h"
#include "WalletCards.h"
#include "app/AppController.h"
#include "app/WalletDocumentController.h"
#include "appkit/BookmarkController.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "sync/testing/TestWallet.h"
#include "syncui/manager/FolderSyncSetupController.h"
#include "syncui/run/SyncController.h"
#include "syncui/run/SyncPassCache.h"
#include "syncui/run/SyncWindowsRegistration.h"

#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>

#include <filesystem>

namespace {

// Gives each test a folder location holding two wallets, one of them already linked, so a listing
// has both a row that is refused and a row that can be chosen. Target and set-up are members
// because a test may run the chooser several times against the same state.
class FolderSyncSetupTest : public SyncManagerTestBase {
protected:
    void SetUp() override
    {
        SyncManagerTestBase::SetUp();
        shared = folder("Shared");
        walletFile("Shared/Home.wlt");
        walletFile("Shared/Work.wlt");
        target = std::make_shared<FolderTarget>(shared, "Shared");
        // Home.wlt of the folder already syncs with this folder location.
        link(setup, target, walletFile("Home.wlt"), 0);
    }

    // Runs the chooser without an open wallet; the answer is its completion's path.
    QString runChooser(const std::function<void(QDialog&)>& script, const QString& walletPath = QString(""))
    {
        // The script must be queued before the sheet begins, because the chooser is finished by
        // the time the next call returns and the answer is read straight after it.
        seams.modal.expect(script);
        // A non-null start value keeps two outcomes apart: a cancelled chooser calls the
        // completion with a null string, while a completion that never ran leaves this text and
        // fails an isNull check.
        QString answer = "not called";
        FolderSyncSetupController::beginSheetWithParent(nullptr, setup, target, walletPath,
                                                        [&](const QString& chosen) { answer = chosen; });
        EXPECT_TRUE(seams.modal.allRun());
        return answer;
    }
    static QString page(QDialog& chooser)
    {
        return chooser.findChild<QStackedWidget*>("folderSetupPages")->currentWidget()->objectName();
    }
    static QListView& list(QDialog& chooser) { return *chooser.findChild<QListView*>("walletList"); }
    // Sends a real mouse click to the middle of the row, so the view applies its own rules about
    // which rows can be selected. A name that is not in the list clicks nothing and reports
    // nothing, so callers wait for the listing first.
    static void clickRow(QDialog& chooser, const QString& name)
    {
        QListView& view = list(chooser);
        for (int row = 0; row < view.model()->rowCount(); ++row)
            if (view.model()->index(row, 0).data().toString() == name)
                QTest::mouseClick(view.viewport(), Qt::LeftButton, {},
                                  view.visualRect(view.model()->index(row, 0)).center());
    }
    // The listing arrives after the chooser opens, so scripts wait for the page to change before
    // they touch any row. ASSERT_TRUE around this leaves only the script's lambda, not the whole
    // test.
    static bool showsListed(QDialog& chooser)
    {
        return apptesting::waitUntil([&] { return page(chooser) == "walletListPage"; });
    }

    QString shared;
    std::shared_ptr<FolderTarget> target;
    // Starts with no links in each test; SetUp adds the one for Home.wlt. It lives in memory until
    // a test saves it.
    SyncSetup setup{standins::locationKinds().targetClasses};
};

} // namespace

TEST_F(FolderSyncSetupTest, WithoutAnOpenWalletItListsTheFolderAndTheChosenWalletGetsAPlaceHere)
{
    const QString taken = folder("Taken");
    walletFile("Taken/Work.wlt");
    const QString destination = folder("Destination");
    const QString chosen = runChooser([&](QDialog& chooser) {
        // An empty wallet path skips the page that offers the open wallet, so the chooser begins
        // by waiting for the folder's listing.
        EXPECT_EQ(page(chooser), "waitingPage");
        ASSERT_TRUE(showsListed(chooser));
        QListView& view = list(chooser);
        ASSERT_EQ(view.model()->rowCount(), 2);
        QStringList names;
        for (int row = 0; row < 2; ++row)
            names << view.model()->index(row, 0).data().toString();
        // Sorted so that the check does not depend on the order in which the folder is listed.
        names.sort();
        EXPECT_EQ(names, (QStringList{"Home.wlt", "Work.wlt"}));
        // The wallet that already syncs with this folder cannot be chosen.
        clickRow(chooser, "Home.wlt");
        auto* error = chooser.findChild<QLabel*>("walletListError");
        EXPECT_FALSE(error->isVisible());
        // OK is pressed with nothing selected, since the click on Home.wlt did not take. The error
        // label appears and the chooser stays open; selecting a permitted row hides the label
        // again.
        apptesting::click(chooser, "walletListOkButton");
        EXPECT_TRUE(error->isVisible());
        EXPECT_TRUE(chooser.isVisible());
        clickRow(chooser, "Work.wlt");
        EXPECT_FALSE(error->isVisible());
        chooser.resize(440, 300);
        EXPECT_TRUE(apptesting::grabToPng(chooser, "folder-chooser-list"));
        // A destination holding a Work.wlt: No keeps the panel, which is then pointed elsewhere.
        seams.panels.answer(taken);
        // Both answers go to the same panel: the first is turned down by the alert's No and the
        // second accepted, which is why one panel is counted below.
        seams.panels.answer(destination);
        // The number picks the button by position: 1 is No here, and 0 is Yes in the second run
        // below.
        seams.alerts.expect("Use Existing File?", 1);
        apptesting::click(chooser, "walletListOkButton");
        EXPECT_FALSE(chooser.isVisible());
    });
    EXPECT_EQ(chosen, destination + "/Work.wlt");
    ASSERT_EQ(seams.panels.shown().size(), 1);
    const FilePanel& panel = seams.panels.shown()[0];
    EXPECT_EQ(panel.prompt, "Choose");
    EXPECT_EQ(panel.message, "Please choose the location where the downloaded wallet will be saved.");
    EXPECT_TRUE(panel.canChooseDirectories);
    EXPECT_FALSE(panel.canChooseFiles);
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "A wallet file with the same name already exists in this location. Do you want to sync with the "
              "existing file?");
    // No placeholder is left behind; only the remembered place is.
    EXPECT_FALSE(QFile::exists(chosen));
    EXPECT_TRUE(BookmarkController::getBookmarkDictionary().contains(chosen));

    // Yes takes the existing file.
    const QString existing = runChooser([&](QDialog& chooser) {
        // Work.wlt can be chosen a second time because the chooser only answers with a path. It
        // adds no link to the set-up, so the row is still free.
        ASSERT_TRUE(showsListed(chooser));
        clickRow(chooser, "Work.wlt");
        seams.panels.answer(taken);
        seams.alerts.expect("Use Existing File?", 0);
        apptesting::click(chooser, "walletListOkButton");
    });
    EXPECT_EQ(existing, taken + "/Work.wlt");
    EXPECT_TRUE(QFile::exists(existing));
}

TEST_F(FolderSyncSetupTest, WithTheOpenWalletItOffersThatWalletFirst)
{
    const QString open = walletFile("Notes.wlt");
    // A wallet path that is not empty opens the chooser on its first page, with the open wallet
    // preselected: the button reads OK, and pressing it returns the same path without listing the
    // folder.
    EXPECT_EQ(runChooser(
                  [&](QDialog& chooser) {
                      EXPECT_EQ(page(chooser), "chooseWalletPage");
                      EXPECT_EQ(chooser.findChild<QPushButton*>("nextButton")->text(), "OK");
                      apptesting::click(chooser, "nextButton");
                  },
                  open),
              open);
    // Next goes to the list; a cancelled panel stays there; Cancel answers nothing.
    EXPECT_TRUE(runChooser(
                    [&](QDialog& chooser) {
                        chooser.findChild<QAbstractButton*>("folderWalletRadio")->click();
                        apptesting::click(chooser, "nextButton");
                        ASSERT_TRUE(showsListed(chooser));
                        clickRow(chooser, "Work.wlt");
                        // A null string stands for a cancelled panel. The chooser must survive it,
                        // so the script still has to press Cancel to end the run.
                        seams.panels.answer(QString());
                        apptesting::click(chooser, "walletListOkButton");
                        EXPECT_EQ(page(chooser), "walletListPage");
                        apptesting::click(chooser, "walletListCancelButton");
                    },
                    open)
                    .isNull());
}

TEST_F(FolderSyncSetupTest, AFolderThatCannotBeListedOrADestinationThatCannotBeWrittenIsSaid)
{
    target = std::make_shared<FolderTarget>(dir.filePath("Missing"), "Missing");
    EXPECT_TRUE(runChooser([&](QDialog& chooser) {
                    // Queued inside the script, before the wait in which the failed listing raises
                    // it. Once the alert is answered the chooser closes by itself and its
                    // completion gets a null path.
                    seams.alerts.expect("Unable to find the folder");
                    EXPECT_TRUE(apptesting::waitUntil([&] { return !chooser.isVisible(); }));
                }).isNull());
    // The alert has to belong to a window rather than stand alone.
    EXPECT_EQ(seams.alerts.shown().last().parentWindow != nullptr, true);

    // Something that is not a file already takes the name at the destination: the error is shown
    // and the chooser stays.
    target = std::make_shared<FolderTarget>(shared, "Shared");
    const QString blocked = folder("Blocked");
    // A link to nowhere occupies the name although an existence check that follows links finds no
    // file. So no question about an existing file is queued, and the failure comes from trying to
    // write there.
    std::filesystem::create_symlink(dir.path() / "nowhere", dir.path() / "Blocked" / "Work.wlt");
    EXPECT_TRUE(runChooser([&](QDialog& chooser) {
                    ASSERT_TRUE(showsListed(chooser));
                    clickRow(chooser, "Work.wlt");
                    seams.panels.answer(blocked);
                    seams.alerts.expect(QString());
                    apptesting::click(chooser, "walletListOkButton");
                    EXPECT_TRUE(chooser.isVisible());
                    EXPECT_TRUE(seams.alerts.shown().last().messageText.contains("Work.wlt"));
                    apptesting::click(chooser, "walletListCancelButton");
                }).isNull());
}

TEST_F(FolderSyncSetupTest, DownloadTakesAWalletOfAFolderLocationLinksItAndSyncsIt)
{
    const QString remote = dir.filePath("Shared/Work.wlt");
    QFile::remove(remote);
    {
        synctesting::TestWallet work(remote.toStdWString(), 13, L"pw");
        work.addCard(L"Work card", 0, L"n");
    }
    // The manager works from the stored set-up, so the fixture's Home.wlt link must be saved
    // first. With the link made by Download there are then two.
    setup.save();
    const QString destination = folder("Here");
    runManager("", [&](QDialog& window) {
        selectRowNamed(window, "Shared");
        seams.modal.expect([&](QDialog& chooser) {
            ASSERT_TRUE(showsListed(chooser));
            clickRow(chooser, "Work.wlt");
            seams.panels.answer(destination);
            // Answer 0 agrees to synchronize, which closes the manager window and leaves the
            // request that startSyncAfterSyncSetup reports below.
            seams.alerts.expect("Would you like to synchronize now?", 0);
            apptesting::click(chooser, "walletListOkButton");
        });
        apptesting::click(window, "downloadButton");
        EXPECT_FALSE(window.isVisible());
    });
    EXPECT_TRUE(controller.startSyncAfterSyncSetup());
    const QString local = destination + "/Work.wlt";
    EXPECT_EQ(storedLinks(local), (QStringList{"Shared|0"}));

    // The application's Sync Now after the manager: the wallet is made here from the folder's copy.
    syncPassCache().addPassword("pw", QUrl::fromLocalFile(local));
    // Two links: the list to confirm, where the fixture's Home.wlt (no wallet) is left out.
    seams.modal.expect([&](QDialog& window) {
        QAbstractItemModel& links = *window.findChild<QTableView*>("syncTable")->model();
        // Column 1 holds the wallet's name and column 0 its check box. Unchecking Home leaves Work
        // as the only link to run.
        for (int row = 0; row < links.rowCount(); ++row)
            if (links.index(row, 1).data().toString() == "Home")
                links.setData(links.index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
        apptesting::click(window, "syncButton");
        EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000));
    });
    // The folder's wallet is checked before it is copied here: its password is asked for.
    seams.modal.expect([&](QDialog& sheet) {
        apptesting::typeInto(sheet, "passwordField", "pw");
        apptesting::click(sheet, "okButton");
    });
    // All the answers are queued before the sync starts, because the run asks for them while the
    // call below is under way. Answer 0 agrees to create the local wallet.
    seams.alerts.expect(QString("Kestrin is synchronizing 'Work' but cannot locate a copy of the wallet at '%1'.  "
                                "Would you like Kestrin to create it?")
                            .arg(local),
                        0);
    CurrentDocuments documents;
    syncui::SyncController sync(documents, standins::locationKinds());
    sync.synchronizeUsingStartMethod(SyncStartMethod::SyncNow);
    // The card can only have come from the folder's copy, as nothing else wrote a wallet at the
    // local path.
    EXPECT_EQ(cardNames(local, L"pw"), (std::set<std::wstring>{L"Work card"}));
}

// Opening a path with the .cwlt ending shows an information window instead of a document. The
// completion still runs, with a null document, so a caller waiting for it is not left hanging.
TEST(CloudWalletInfoTest, OpeningACloudWalletShowsWhatItIsAndOpensNoDocument)
{
    // Application state is shared by the whole test process, so it is reset before the test and
    // again at the end, after the inner block has destroyed the application object.
    resetApplicationState();
    UserPreferences::setValue("LatestBuild", 40000);
    apptesting::ScriptedSeams seams;
    ScratchFolder dir;
    // Declared outside the block so that it outlives the application, which is given only a raw
    // pointer to it.
    const auto service = makeSyncWindows(standins::locationKinds());
    {
        RecordingServices services;
        AppController app(services.shell({.syncWindows = service.get()}), 40000);
        seams.modal.expect([](QDialog& window) {
            EXPECT_EQ(window.objectName(), "cloudWalletInfo");
            EXPECT_TRUE(window.findChild<QLabel*>("cloudWalletText")->text().contains(".cwlt"));
            EXPECT_TRUE(apptesting::grabToPng(window, "cloud-wallet-info"));
            apptesting::click(window, "closeButton");
            EXPECT_FALSE(window.isVisible());
        });
        // A null document is the expected result and also the start value, so a separate flag is
        // needed to show that the completion ran.
        bool done = false;
        WalletDocument* opened = nullptr;
        app.documentController().openDocumentWithContentsOfURL(
            QUrl::fromLocalFile(dir.filePath("Home.cwlt")), true,
            [&](WalletDocument* document, bool, const std::optional<ErrorObject>&) {
                opened = document;
                done = true;
            });
        EXPECT_TRUE(apptesting::waitUntil([&] { return done; }));
        EXPECT_EQ(opened, nullptr);
        EXPECT_TRUE(app.documentController().documents().isEmpty());
        EXPECT_TRUE(seams.modal.allRun());
    }
    resetApplicationState();
}
