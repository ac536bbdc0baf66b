/*
 * Drives the sync manager window through its widgets and checks both what it shows and what the
 * stored setup holds after the window closes. The fixture saves six linked locations; a test then
 * opens the window through runManager, for one wallet path or for an empty one, and works in the
 * callback that receives the window. Reactions to sheets, alerts and file panels are queued on
 * seams before the click that brings them up, because that click returns only when the dialog is
 * done. Directions are numbers: 0 both ways, 1 the wallet overwrites the location, 2 the location
 * overwrites the wallet, 3 no sync.
 */
#include "ApplicationState.h"
#include "SyncManagerTestSupport.h"
#include "appkit/BookmarkController.h"
#include "sync/run/SyncMain.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/manager/CloudWalletLinks.h"
#include "syncui/manager/EditSyncLocationSheet.h"
#include "syncui/manager/SyncLocationIcons.h"
#include "syncui/manager/SyncManagerWindow.h"
#include "syncui/manager/SyncSetupDelegate.h"
#include "syncui/manager/SyncingWalletsModel.h"

#include <QAbstractItemModelTester>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using standins::CloudAccountTarget;

namespace {

// Two folders, a phone, a OneDrive, a Dropbox and an iCloud location; Home.wlt syncs with the
// folder Alpha both ways, overwrites the phone and is overwritten by OneDrive; Work.wlt syncs with
// the folder beta.
class SyncManagerTest : public SyncManagerTestBase {
protected:
    // Builds the setup in memory and ends with save(), so that the window and the SyncSetup
    // objects the tests load afterwards both start from the stored copy.
    void SetUp() override
    {
        SyncManagerTestBase::SetUp();
        home = walletFile("Home.wlt");
        work = walletFile("Work.wlt");
        SyncSetup setup{standins::locationKinds().targetClasses};
        link(setup, folderTarget("A", "Alpha"), home, 0);
        link(setup, folderTarget("B", "beta"), work, 0);
        link(setup, std::make_shared<IPhoneTarget>("phone-1", "iPhone of Ann", SecretSealing()), home, 1);
        auto oneDrive = std::make_shared<CloudAccountTarget>("OneDriveTarget", "od-1", "Ann - OneDrive");
        link(setup, oneDrive, home, 2);
        dropbox = std::make_shared<CloudAccountTarget>("DropboxTarget", "dbid:ann", "Ann - Dropbox");
        // The same id is the key under which the removal test puts an entry into the credential
        // store, which is how removing this location finds the entry to forget.
        dropbox->setAccountId("dbid:ann");
        dropbox->setUserSecret("SLT");
        // While this is set, turning the location on raises the "Authorization Revoked" alert and
        // leaves the direction as it was.
        dropbox->setRevoked(true);
        // Direction 3 here and for iCloud puts the location into the list while no wallet syncs
        // with it. Work therefore syncs through beta alone, which the removal tests depend on.
        link(setup, dropbox, work, 3);
        link(setup, std::make_shared<CloudAccountTarget>("iCloudTarget", "icloud-1", "iCloud Drive"), home, 3);
        setup.save();
    }

    QString home, work;
    std::shared_ptr<CloudAccountTarget> dropbox;
};

// Expected rows of the window, the same with and without a wallet. This is neither the order in
// which SetUp links the locations nor a plain sort by name: Ann - OneDrive comes first and Ann -
// Dropbox last. Numeric rows in the tests count from here, so 0 is OneDrive, 2 iCloud, 3 Alpha and
// 4 beta.
const QStringList kRowOrder = {"Ann - OneDrive", "iPhone of Ann", "iCloud Drive", "Alpha", "beta", "Ann - Dropbox"};

// Compares pixel by pixel. QImage equality also depends on the pixel format, so both sides are
// converted to the same one first, and the resource must have the size of the icon's 16 pixel
// pixmap. The null check keeps a misspelt resource name from matching an icon that is empty too.
bool sameImage(const QIcon& icon, const QString& resourceName)
{
    const QImage expected = syncSetupImage(resourceName).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage shown = icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
    return !expected.isNull() && expected == shown;
}

// The cast is unchecked, so pass only the dialog that the Edit button opens.
EditSyncLocationSheet& sheetOf(QDialog& dialog) { return static_cast<EditSyncLocationSheet&>(dialog); }

// Needs a dialog with an editTabs child, since the result of the lookup is dereferenced directly.
// The sheet need not be showing: one test looks at it after it has closed.
QTabWidget& tabsOf(QDialog& sheet) { return *sheet.findChild<QTabWidget*>("editTabs"); }

} // namespace

TEST_F(SyncManagerTest, ListsEveryLocationWithItsPictureAndThisWalletsDirection)
{
    runManager(home, [&](QDialog& window) {
        EXPECT_EQ(window.findChild<QLabel*>("setupTitle")->text(),
                  "Set up the location(s) that you would like the wallet 'Home' to sync with.");
        QTableView& view = table(window);
        // Stays connected to the model until the callback ends, so changes made later in the test
        // are checked as well. In this mode a broken model rule is logged as a warning instead of
        // ending the program.
        QAbstractItemModelTester tester(view.model(), QAbstractItemModelTester::FailureReportingMode::Warning);
        EXPECT_EQ(column(window, 0), kRowOrder);
        // The column speaks only of the wallet the window was opened for. beta reads None although
        // Work syncs with it, and iCloud, which has a stored link of direction 3 with Home, reads
        // the same as a location Home was never linked with.
        EXPECT_EQ(column(window, 1),
                  (QStringList{"Ann - OneDrive overwrites this wallet", "This wallet overwrites iPhone of Ann", "None",
                               "This wallet synchronizes with Alpha", "None", "None"}));
        EXPECT_FALSE(view.isColumnHidden(1));
        const char* const pictures[] = {"OneDrive16",    "iPhoneAndIPad16.tiff", "iCloud16.tiff",
                                        "Folder16.tiff", "Folder16.tiff",        "Dropbox16.tiff"};
        for (int row = 0; row < 6; ++row)
            EXPECT_TRUE(sameImage(view.model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>(), pictures[row]))
                << row;
        // Edit and Remove follow the selection.
        EXPECT_FALSE(window.findChild<QPushButton*>("editButton")->isEnabled());
        view.selectRow(3);
        EXPECT_TRUE(window.findChild<QPushButton*>("editButton")->isEnabled());
        EXPECT_TRUE(window.findChild<QPushButton*>("removeButton")->isEnabled());
        // The wallets set up for syncing, opened.
        window.findChild<QToolButton*>("syncingWalletsToggle")->click();
        auto& manager = static_cast<SyncManagerWindow&>(window);
        // Asked while the palette is still the light one; the same question after the change of
        // palette below must give the opposite answer.
        EXPECT_TRUE(manager.paintsPattern());
        EXPECT_TRUE(apptesting::grabToPng(window, "sync-manager"));
        // A dark palette gets the plain window colour.
        const QPalette light = window.palette();
        QPalette dark = light;
        // Only the Window role changes, so that colour alone has to decide whether the pattern is
        // painted.
        dark.setColor(QPalette::Window, QColor(40, 40, 44));
        window.setPalette(dark);
        EXPECT_FALSE(manager.paintsPattern());
        // Samples a point three pixels in from the right edge, halfway down, where the window's
        // own background shows. An exact match with the palette colour means nothing was painted
        // over it.
        EXPECT_EQ(window.grab().toImage().pixelColor(window.width() - 3, window.height() / 2), QColor(40, 40, 44));
        // Back to the light palette before the next picture is grabbed.
        window.setPalette(light);
        // Add shows the kinds of location with Back, a button a family in the order of the kinds
        // table (phones only where the program finds devices); Back returns to the list.
        apptesting::click(window, "addButton");
        auto* tabs = window.findChild<QStackedWidget*>("setupTabs");
        EXPECT_EQ(tabs->currentWidget()->objectName(), "limitedSetupPage");
        EXPECT_TRUE(window.findChild<QPushButton*>("backButton")->isVisible());
        QStringList families;
        QLayout& kinds = *tabs->currentWidget()->layout();
        // Walks the layout instead of searching for children because the layout holds the order on
        // screen. Spacers give a null widget, which qobject_cast passes on as null, and labels
        // fail the cast, so only buttons are collected. Each becomes name|text|enabled, ending in
        // 1 or 0; the device button ends in 0 here.
        for (int item = 0; item < kinds.count(); ++item)
            if (auto* button = qobject_cast<QPushButton*>(kinds.itemAt(item)->widget()))
                families << QString("%1|%2|%3").arg(button->objectName(), button->text()).arg(button->isEnabled());
        EXPECT_EQ(families,
                  (QStringList{"cloudSyncButton|Cloud Sync with a cloud service…|1",
                               "deviceSyncButton|iPhone, iPad or Android over Wi-Fi…|0", "otherSyncButton|Folder…|1"}));
        EXPECT_TRUE(apptesting::grabToPng(window, "sync-manager-add"));
        apptesting::click(window, "backButton");
        EXPECT_EQ(tabs->currentWidget()->objectName(), "fullSetupPage");
        EXPECT_FALSE(window.findChild<QPushButton*>("backButton")->isVisible());
    });
}

// An empty path opens the window without a wallet. The locations can still be edited and
// downloaded from, but everything that would speak of "this wallet" is hidden or disabled.
TEST_F(SyncManagerTest, WithoutAWalletThereIsNoDirectionToShowOrChange)
{
    runManager("", [&](QDialog& window) {
        EXPECT_EQ(window.findChild<QLabel*>("setupTitle")->text(),
                  "Set up the location(s) that you would like your wallets to sync with.");
        EXPECT_TRUE(table(window).isColumnHidden(1));
        EXPECT_EQ(column(window, 0), kRowOrder);

        seams.modal.expect([&](QDialog& sheet) {
            QTabWidget& tabs = tabsOf(sheet);
            // Only the location tab is left, since a direction needs a wallet. The check after the
            // sheet closes finds two tabs again, so the removal lasts for one showing.
            EXPECT_EQ(tabs.count(), 1);
            EXPECT_EQ(tabs.currentWidget()->objectName(), "locationTab");
            EXPECT_EQ(sheet.findChild<QLineEdit*>("locationNameField")->text(), "Alpha");
            EXPECT_EQ(sheet.findChild<QLineEdit*>("locationPathField")->text(), dir.filePath("A"));
            apptesting::click(sheet, "editCancelButton");
        });
        selectRowNamed(window, "Alpha");
        apptesting::click(window, "editButton");
        // The direction tab is back for the next opening.
        EXPECT_EQ(tabsOf(*window.findChild<QDialog*>("editSyncLocationSheet")).count(), 2);

        // Looked up by name, so the right row is hit even if the order changes.
        const int row = static_cast<int>(column(window, 0).indexOf("beta"));
        QTableView& view = table(window);
        // Stands in for a right click. The signal carries a point in viewport coordinates, here
        // the middle of the beta cell, from which the row is to be found.
        emit view.customContextMenuRequested(view.visualRect(view.model()->index(row, 0)).center());
        auto* menu = window.findChild<QMenu*>("directionMenu");
        // The menu is polled for, not expected to be up as soon as the signal returns. A failed
        // ASSERT leaves only this callback, not the whole test.
        ASSERT_TRUE(apptesting::waitUntil([&] { return menu->isVisible(); }));
        // These four items set a direction between this wallet and the location, so none can be
        // chosen here. Download needs no current wallet and stays enabled.
        for (const char* item : {"syncBothWaysItem", "walletOverwritesItem", "locationOverwritesItem", "noSyncItem"})
            EXPECT_FALSE(menu->findChild<QAction*>(item)->isEnabled()) << item;
        EXPECT_TRUE(menu->findChild<QAction*>("downloadItem")->isEnabled());
        menu->hide();
        EXPECT_TRUE(window.findChild<QPushButton*>("downloadButton")->isEnabled());
        // The cloud kinds download through their set-up wizards; phones not yet.
        for (const char* cloud : {"Ann - OneDrive", "Ann - Dropbox", "iCloud Drive"}) {
            selectRowNamed(window, cloud);
            EXPECT_TRUE(window.findChild<QPushButton*>("downloadButton")->isEnabled()) << cloud;
        }
        selectRowNamed(window, "iPhone of Ann");
        EXPECT_FALSE(window.findChild<QPushButton*>("downloadButton")->isEnabled());
    });
}

// Follows one change of direction from the menu to the table, which shows it at once, and on to
// storage, which gets it only on closing.
TEST_F(SyncManagerTest, TheMenuRetitlesItsItemsAndStoresTheChosenDirectionWhenTheWindowCloses)
{
    runManager(home, [&](QDialog& window) {
        // Home has no link with beta at this point, so choosing the item has to create the
        // partnership and not just alter one.
        chooseMenuItem(window, "beta", "walletOverwritesItem");
        auto* menu = window.findChild<QMenu*>("directionMenu");
        EXPECT_EQ(menu->findChild<QAction*>("walletOverwritesItem")->text(), "This wallet overwrites beta");
        EXPECT_EQ(menu->findChild<QAction*>("locationOverwritesItem")->text(), "beta overwrites this wallet");
        // Row 4 is beta.
        EXPECT_EQ(column(window, 1)[4], "This wallet overwrites beta");
        // Nothing is stored before the window closes.
        EXPECT_TRUE(storedLinks(home).contains("beta|3"));
    });
    // Read after runManager has returned, so the window is closed and the 3 has become 1, the
    // wallet overwriting the location.
    EXPECT_TRUE(storedLinks(home).contains("beta|1"));
    // Work.wlt keeps its own link.
    EXPECT_TRUE(storedLinks(work).contains("beta|0"));
}

// Takes Alpha through one long edit in which each refusal leaves the sheet open for the next input
// to mend, until OK accepts path, name and direction together. A second opening then confirms that
// an unchanged name passes.
TEST_F(SyncManagerTest, EditRenamesAFolderAndRefusesEmptyPathsAndTakenNames)
{
    runManager(home, [&](QDialog& window) {
        seams.modal.expect([&](QDialog& sheet) {
            EditSyncLocationSheet& edit = sheetOf(sheet);
            QTabWidget& tabs = tabsOf(sheet);
            // With a wallet the sheet opens on the direction tab, at index 0; the location tab is
            // index 1.
            EXPECT_EQ(tabs.currentWidget()->objectName(), "directionTab");
            EXPECT_EQ(sheet.findChild<QRadioButton*>("syncBothWaysCell")->text(),
                      "This wallet synchronizes with Alpha");
            EXPECT_TRUE(sheet.findChild<QRadioButton*>("syncBothWaysCell")->isChecked());
            EXPECT_FALSE(sheet.findChild<QLabel*>("locationIcon1")->pixmap().isNull());
            tabs.setCurrentIndex(1);
            EXPECT_TRUE(edit.isPathVisible());
            // A fixed size, so the picture does not depend on the size the sheet would take by
            // itself.
            sheet.resize(520, 280);
            EXPECT_TRUE(apptesting::grabToPng(sheet, "sync-manager-edit"));
            // Choose: a folder panel whose folder is remembered and put into the path field.
            const QString chosen = folder("Chosen");
            seams.panels.answer(chosen);
            apptesting::click(sheet, "chooseButton");
            EXPECT_EQ(sheet.findChild<QLineEdit*>("locationPathField")->text(), chosen);
            const FilePanel& panel = seams.panels.shown().last();
            EXPECT_EQ(panel.prompt, "Select");
            EXPECT_TRUE(panel.canChooseDirectories && !panel.canChooseFiles);
            // The panel must belong to the sheet, not to the manager window beneath it, which the
            // sheet is blocking.
            EXPECT_EQ(panel.parentWindow, &sheet);
            // The dictionary is keyed by path, so the chosen folder must itself appear as a key.
            EXPECT_TRUE(BookmarkController::getBookmarkDictionary().contains(chosen));
            // An empty path: refused when leaving the tab and on OK.
            apptesting::typeInto(sheet, "locationPathField", "");
            seams.alerts.expect("Please enter a location path.");
            // The alert comes up inside this call. When it returns, the location tab is current
            // again, so the bad path cannot be left behind unseen.
            tabs.setCurrentIndex(0);
            EXPECT_EQ(tabs.currentWidget()->objectName(), "locationTab");
            // Expected a second time because OK makes the same check by itself, without any change
            // of tab.
            seams.alerts.expect("Please enter a location path.");
            apptesting::click(sheet, "editOkButton");
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(seams.alerts.shown().last().informativeText, "The path of a sync location cannot be empty.");
            // With a path filled in again, only the name can stop OK in the next steps. The change
            // from A to A2 is also what the stored target must show at the end.
            apptesting::typeInto(sheet, "locationPathField", dir.filePath("A2"));
            // Another location's name, in any letter case.
            apptesting::typeInto(sheet, "locationNameField", "BETA");
            seams.alerts.expect("The location name 'BETA' is already being used.  Please enter a different name.");
            // The clash is between the typed 'BETA' and the existing 'beta', so the comparison
            // ignores letter case, while the alert quotes the name as it was typed.
            apptesting::click(sheet, "editOkButton");
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(seams.alerts.shown().last().informativeText,
                      "The location name is used to identify this sync location on the Sync Setup window.");
            EXPECT_EQ(seams.alerts.shown().last().buttons, QStringList{"OK"});
            apptesting::typeInto(sheet, "locationNameField", "Alpha Drive");
            // Set while the location tab is in front. findChild reaches the radio button whichever
            // tab is current, and OK takes over the values of both tabs.
            sheet.findChild<QRadioButton*>("locationOverwritesCell")->setChecked(true);
            apptesting::click(sheet, "editOkButton");
            EXPECT_FALSE(sheet.isVisible());
        });
        selectRowNamed(window, "Alpha");
        apptesting::click(window, "editButton");
        EXPECT_TRUE(column(window, 0).contains("Alpha Drive"));
        // Takes the row from the selection, because a rename may move the location within the
        // list. If the selection were lost, value(0) would give an invalid index with row -1, and
        // value(-1) below an empty string, so the checks would fail instead of reading out of
        // range.
        const int row = table(window).selectionModel()->selectedRows().value(0).row();
        EXPECT_EQ(column(window, 0).value(row), "Alpha Drive");
        EXPECT_EQ(column(window, 1).value(row), "Alpha Drive overwrites this wallet");

        // Its own name is accepted without a question.
        seams.modal.expect([&](QDialog& sheet) {
            // No alert is queued for this opening: the search for a taken name has to leave out
            // the location being edited, or Alpha Drive would clash with itself.
            tabsOf(sheet).setCurrentIndex(1);
            EXPECT_EQ(sheet.findChild<QLineEdit*>("locationNameField")->text(), "Alpha Drive");
            apptesting::click(sheet, "editOkButton");
            EXPECT_FALSE(sheet.isVisible());
        });
        // Needs no new selection, since the renamed location is still the selected one.
        apptesting::click(window, "editButton");
    });
    EXPECT_TRUE(storedLinks(home).contains("Alpha Drive|2"));
    // A fresh object reads the setup back from storage, so the checks see what was saved and not
    // what the window held in memory.
    SyncSetup stored{standins::locationKinds().targetClasses};
    stored.load();
    const auto folders = stored.targetQuickList().getTargetsOfKind(Sync::kLocationFolder);
    // Must hold before folders[0] is read. The two are the renamed Alpha, which comes first, and
    // beta.
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0]->location(), dir.filePath("A2"));
}

// Tries to turn on the revoked Dropbox location twice, through the sheet and through the menu, and
// expects the same refusal from both.
TEST_F(SyncManagerTest, ANamedLocationHidesThePathAndARevokedDropboxCannotBeTurnedOn)
{
    runManager(home, [&](QDialog& window) {
        seams.modal.expect([&](QDialog& sheet) {
            // An account location has no folder path for the user to edit, so the sheet hides the
            // field.
            EXPECT_FALSE(sheetOf(sheet).isPathVisible());
            EXPECT_EQ(sheet.findChild<QLabel*>("locationIcon1")->pixmap().toImage(),
                      syncSetupImage("Dropbox32").toImage());
            // The only Dropbox link SetUp makes belongs to Work, and Home without one starts at no
            // sync.
            EXPECT_TRUE(sheet.findChild<QRadioButton*>("noSyncCell")->isChecked());
            sheet.findChild<QRadioButton*>("syncBothWaysCell")->setChecked(true);
            seams.alerts.expect("Authorization Revoked");
            apptesting::click(sheet, "editOkButton");
            // The refusal keeps the sheet open with the new choice still in it; Cancel then drops
            // that choice.
            EXPECT_TRUE(sheet.isVisible());
            EXPECT_EQ(seams.alerts.shown().last().informativeText,
                      "Kestrin's authorization for this Dropbox account has been revoked. Choose \"Add\" in Sync "
                      "Manager to add this Dropbox account again so you can log into the account and restore "
                      "authorization for Kestrin.");
            apptesting::click(sheet, "editCancelButton");
        });
        selectRowNamed(window, "Ann - Dropbox");
        apptesting::click(window, "editButton");
        // The menu applies the same rule.
        seams.alerts.expect("Authorization Revoked");
        chooseMenuItem(window, "Ann - Dropbox", "syncBothWaysItem");
        // Dropbox is the last row.
        EXPECT_EQ(column(window, 1).last(), "None");
    });
    EXPECT_TRUE(storedLinks(home).contains("Ann - Dropbox|3"));
}

// Home starts with OneDrive at direction 2, and that already counts as its cloud account: whatever
// is not 3 is active. Turning on iCloud therefore has to ask first, and both answers are tried in
// turn.
TEST_F(SyncManagerTest, AWalletSyncsWithOneCloudAccountAtATime)
{
    // Names the wallet with its extension, unlike the window title, which says 'Home'. The line
    // breaks belong to the expected text.
    const QString question = "The wallet 'Home.wlt' can only be set up to sync with one Cloud Sync account. It is "
                             "already syncing with Ann - "
                             "OneDrive.\r\n\r\nWould you like to turn off syncing with Ann - OneDrive and turn on "
                             "syncing with iCloud Drive?";
    runManager(home, [&](QDialog& window) {
        // No changes nothing.
        seams.alerts.expect("Already Syncing With Cloud Account", 1);
        chooseMenuItem(window, "iCloud Drive", "syncBothWaysItem");
        EXPECT_EQ(seams.alerts.shown().last().informativeText, question);
        EXPECT_EQ(seams.alerts.shown().last().buttons, (QStringList{"Yes", "No"}));
        // Rows 0 and 2 are OneDrive and iCloud; after No both must be as they were.
        EXPECT_EQ(column(window, 1)[0], "Ann - OneDrive overwrites this wallet");
        EXPECT_EQ(column(window, 1)[2], "None");
        // Turning off a cloud location that is already off asks nothing.
        chooseMenuItem(window, "Ann - Dropbox", "noSyncItem");
        // Yes turns the other account off.
        seams.alerts.expect("Already Syncing With Cloud Account", 0);
        chooseMenuItem(window, "iCloud Drive", "syncBothWaysItem");
        // One Yes changes two rows: OneDrive goes from 2 to 3 and iCloud from 3 to 0.
        EXPECT_EQ(column(window, 1)[0], "None");
        EXPECT_EQ(column(window, 1)[2], "This wallet synchronizes with iCloud Drive");
    });
    SyncSetup stored{standins::locationKinds().targetClasses};
    stored.load();
    const auto active = getCloudWalletTargetLinkSyncingWithWallet(stored, home);
    // Checked before the dereference below, as the lookup may find no active cloud link.
    ASSERT_TRUE(active);
    EXPECT_EQ(active->target->name(), "iCloud Drive");
    int activeCloudLinks = 0;
    // Each link adds 1 if its target is a cloud location and its direction is not 3. OneDrive now
    // has 3 and adds 0, iCloud has 0 and adds 1, and the folder Alpha is no cloud location, which
    // makes 1.
    for (const WalletTargetLink& link : stored.targetQuickList().getWalletTargetLinksForWallet(home))
        activeCloudLinks += link.target->isCloud() && link.direction != 3;
    EXPECT_EQ(activeCloudLinks, 1);
}

// Removes three locations one after the other, each time with a different warning, and then the
// Dropbox location with its stored account. The removals build on each other because every window
// works on the setup the last one saved.
TEST_F(SyncManagerTest, RemoveSaysWhoLosesTheLocationAndTakesItsLinksAndStoredAccountAlong)
{
    // An empty wallet means the window is opened without one; informative is the exact second text
    // of the alert.
    struct Case {
        const char* wallet;
        const char* location;
        const char* informative;
    };
    // The warning depends on who uses the location. beta is synced by Work while the window is
    // open for Home, so it speaks of other wallets; Alpha is used by Home alone, so it names Home;
    // without a wallet it speaks of wallets in general.
    const Case cases[] = {
        {"Home.wlt", "beta",
         "Other wallets are currently set to synchronize with this location. Deleting it will delete all wallet "
         "partnerships with that location."},
        {"Home.wlt", "Alpha", "The wallet 'Home' will no longer synchronize with this location."},
        {"", "iCloud Drive", "You will no longer be able to set up wallets to synchronize with this location."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        // An empty name is passed on empty, which opens the window without a wallet, and is not
        // joined to the scratch folder.
        const QString wallet = *c.wallet ? dir.filePath(c.wallet) : QString("");
        runManager(wallet, [&](QDialog& window) {
            selectRowNamed(window, c.location);
            // Given no button, the alert is answered with its first one, which goes ahead with the
            // removal.
            seams.alerts.expect(QString("Are you sure you want to remove the sync location '%1'?").arg(c.location));
            apptesting::click(window, "removeButton");
            EXPECT_EQ(seams.alerts.shown().last().informativeText, c.informative);
            EXPECT_EQ(seams.alerts.shown().last().parentWindow, &window);
            EXPECT_FALSE(column(window, 0).contains(c.location));
            // The selection goes with the removed row, so there is nothing left for the button to
            // act on.
            EXPECT_FALSE(window.findChild<QPushButton*>("removeButton")->isEnabled());
        });
    }
    SyncSetup stored{standins::locationKinds().targetClasses};
    stored.load();
    // Six locations less the three removed above.
    EXPECT_EQ(stored.targetLinksArray().size(), 3u);
    // Losing beta leaves Work with no link but the Dropbox one of direction 3, and such a link
    // does not make it a syncing wallet.
    EXPECT_FALSE(getSyncingWalletsArray(stored).contains(work));

    // No keeps it; Yes on a Dropbox account held in the credential store forgets its credentials.
    standins::dropboxCredentialStore().insert("dbid:ann", "refresh-token");
    runManager("", [&](QDialog& window) {
        selectRowNamed(window, "Ann - Dropbox");
        seams.alerts.expect(QString(), 1);
        apptesting::click(window, "removeButton");
        EXPECT_TRUE(column(window, 0).contains("Ann - Dropbox"));
        // After No, the entry in the credential store must survive together with the location.
        EXPECT_TRUE(standins::dropboxCredentialStore().contains("dbid:ann"));
        seams.alerts.expect(QString(), 0);
        // The location is still selected after No, so the button can be clicked again straight
        // away.
        apptesting::click(window, "removeButton");
        EXPECT_FALSE(standins::dropboxCredentialStore().contains("dbid:ann"));
    });
    // Loading again into the same object replaces what it read after the loop.
    stored.load();
    EXPECT_TRUE(stored.targetQuickList().getTargetsOfKind(Sync::kLocationDropbox).empty());
}

// Alpha is linked with Home.wlt in the scratch folder, and the window is opened for another file
// of the same name in a subfolder. Turning Alpha on would redirect the existing partnership, so a
// question comes first.
TEST_F(SyncManagerTest, PointingALocationAtAWalletOfTheSameNameInAnotherFolderAsksFirst)
{
    QDir().mkpath(dir.filePath("elsewhere"));
    const QString elsewhere = dir.filePath("elsewhere/Home.wlt");
    // Opening for writing creates the empty file, and the temporary closes it at the end of the
    // statement.
    QFile(elsewhere).open(QIODevice::WriteOnly);
    // Both paths go into one arg call, which fills %1 and %2 in a single pass, so a percent sign
    // inside the first path is not taken for a placeholder.
    const QString question = QString("The device Alpha is already setup to synchronize with %1. Are you sure you want "
                                     "to change it to synchronize with %2?")
                                 .arg(home, elsewhere);
    runManager(elsewhere, [&](QDialog& window) {
        seams.alerts.expect(question, 1);
        chooseMenuItem(window, "Alpha", "syncBothWaysItem");
        // Row 3 is Alpha. No leaves this wallet without a direction.
        EXPECT_EQ(column(window, 1)[3], "None");
        seams.alerts.expect(question, 0);
        chooseMenuItem(window, "Alpha", "syncBothWaysItem");
        EXPECT_EQ(column(window, 1)[3], "This wallet synchronizes with Alpha");
    });
    EXPECT_TRUE(storedLinks(elsewhere).contains("Alpha|0"));
    // The partnership moved instead of being doubled: the new path has direction 0 and the old one
    // reads as 3.
    EXPECT_TRUE(storedLinks(home).contains("Alpha|3"));

    // The wizards' answerer asks the same under its own title.
    auto alpha = std::make_shared<FolderTarget>(dir.filePath("A"), "Alpha");
    // Button 0 is Yes and must return true; button 1 is No and must return false. Here the
    // question is the informative text beneath a title, while the menu's alert has it as its main
    // text.
    for (const int button : {0, 1}) {
        seams.alerts.expect("Confirm Path Change", button);
        EXPECT_EQ(syncui::SyncSetupDelegate::sharedDelegate().changeTargetLinkWalletPath(alpha, home, elsewhere),
                  button == 0);
        EXPECT_EQ(seams.alerts.shown().last().informativeText, question);
        EXPECT_EQ(seams.alerts.shown().last().buttons, (QStringList{"Yes", "No"}));
    }
}

// Checks the list of syncing wallets twice: as getSyncingWalletsArray computes it from a loaded
// setup, and as the window's folding list shows it.
TEST_F(SyncManagerTest, TheSyncingWalletsAreTheLinkedFilesThatExistOncePerPath)
{
    {
        SyncSetup setup{standins::locationKinds().targetClasses};
        setup.load();
        // An empty path and a missing file are left out.
        setup.targetLinksArray()[0]->walletDirectionArray.push_back({0, ""});
        // Both added entries have direction 0, so they can only be left out because of their
        // paths. This one names a file that is never created.
        setup.targetLinksArray()[0]->walletDirectionArray.push_back({0, dir.filePath("Gone.wlt")});
        setup.save();
    }
    SyncSetup setup{standins::locationKinds().targetClasses};
    setup.load();
    // Home is linked with four locations and still appears once.
    EXPECT_EQ(getSyncingWalletsArray(setup), (QStringList{home, work}));

    runManager(home, [&](QDialog& window) {
        auto* toggle = window.findChild<QToolButton*>("syncingWalletsToggle");
        auto* label = window.findChild<QLabel*>("syncingWalletsLabel");
        auto* list = window.findChild<QListView*>("syncingWalletsList");
        EXPECT_EQ(label->text(), "Show all wallets setup for syncing");
        EXPECT_FALSE(list->isVisible());
        toggle->click();
        EXPECT_EQ(label->text(), "Hide all wallets setup for syncing");
        ASSERT_TRUE(list->isVisible());
        // The row shows the name without extension; the folder comes through a role of its own,
        // which tells wallets of the same name apart.
        EXPECT_EQ(list->model()->index(0, 0).data().toString(), "Home");
        EXPECT_EQ(list->model()->index(0, 0).data(SyncingWalletsModel::FolderRole).toString(), dir.qtPath());
        EXPECT_FALSE(window.findChild<QLabel*>("noSyncingWalletsLabel")->isVisible());
        // Removing the last links of Work.wlt takes it off the open list.
        selectRowNamed(window, "beta");
        seams.alerts.expect(QString(), 0);
        // beta was the only location Work synced with, so the open list shrinks from two rows to
        // one, Home, without being closed and opened again.
        apptesting::click(window, "removeButton");
        EXPECT_EQ(list->model()->rowCount(), 1);
        toggle->click();
        EXPECT_FALSE(list->isVisible());
    });
    // Clears the stored setup, so the next window has no syncing wallets and shows the label in
    // place of the list.
    resetApplicationState();
    runManager("", [&](QDialog& window) {
        window.findChild<QToolButton*>("syncingWalletsToggle")->click();
        EXPECT_TRUE(window.findChild<QLabel*>("noSyncingWalletsLabel")->isVisible());
        EXPECT_FALSE(window.findChild<QListView*>("syncingWalletsList")->isVisible());
    });
}

// Both buttons open a modal dialog, so each handler is queued just before its click and closes the
// dialog again; otherwise the click would not return.
TEST_F(SyncManagerTest, ViewSyncLogOpensTheLogAndTheOptionsOpenAsASheet)
{
    // Writes the log at the path the application itself reads, so the button has a file to open.
    QFile log(SyncMain::logPath());
    ASSERT_TRUE(log.open(QIODevice::WriteOnly));
    log.write("<html><body>Synchronized Home</body></html>");
    // Closed before the window opens, so that the text has reached the file.
    log.close();
    runManager(home, [&](QDialog& window) {
        seams.modal.expect([&](QDialog& logWindow) {
            EXPECT_EQ(logWindow.objectName(), "syncLogWindow");
            apptesting::click(logWindow, "closeSyncLogButton");
        });
        apptesting::click(window, "viewSyncLogButton");
        seams.modal.expect([&](QDialog& options) {
            // The parent together with window modality is what makes the options a sheet: it
            // blocks the manager window and not the whole application.
            EXPECT_EQ(options.parentWidget(), &window);
            EXPECT_EQ(options.windowModality(), Qt::WindowModal);
            apptesting::click(options, "cancelButton");
        });
        apptesting::click(window, "optionsButton");
    });
    // Removed by hand, so that the log does not stay behind for other tests.
    QFile::remove(SyncMain::logPath());
}
