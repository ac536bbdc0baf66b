/*
 * Drives the iCloud set-up wizard through the sync manager's dialogs, with scratch folders
 * standing in for the iCloud Drive folder and the user's own disk. A test lays out wallets on the
 * two sides, and where it needs one a stored location, before runManager opens the manager. Inside
 * the script, answers to alerts and folder panels are queued ahead of the click that raises them.
 * What was saved is read back from the stored links and the wallets' cards once runManager has
 * returned. The application state and user defaults outlive a test, so the fixture resets the
 * state on both sides of it.
 */
#include "ApplicationState.h"
#include "CloudWizardTestSupport.h"
#include "CurrentDocuments.h"
#include "LocationStandIns.h"
#include "WalletCards.h"
#include "appkit/FolderUtilities.h"
#include "base/UserDefaults.h"
#include "sync/setup/SyncSetup.h"
#include "synclocations/icloud/iCloudDriveFolder.h"
#include "synclocations/icloud/iCloudTarget.h"
#include "syncui/wizards/CloudServiceSyncSetupController.h"
#include "syncui/wizards/SetupWizardWindow.h"
#include "syncui/wizards/iCloudSyncSetupController.h"
#include "walletdb/DefaultWalletPassword.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableView>

using namespace cloudwizardtesting;
using apptesting::click;
using apptesting::typeInto;
using Page = CloudServiceSyncSetupController::Page;

namespace {

// A file that can't be opened gives the same empty array as an empty file, so a caller comparing
// contents must first know that the file exists.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The wizard against a scratch iCloud Drive folder (a folder a desktop client keeps in step).
class iCloudSyncSetupTest : public ::testing::Test {
protected:
    // The folder preference is written after the reset, so the reset can't undo it. mkpath makes
    // the parents too: the iCloud Drive folder itself exists from here on, and a test that wants
    // it missing must point the preference elsewhere.
    void SetUp() override
    {
        resetApplicationState();
        cpplib::openUserDefaults()->setValue(iCloudDriveFolder::preferenceKey, drive.filePath("iCloud Drive"));
        QDir().mkpath(documents());
    }
    void TearDown() override { resetApplicationState(); }

    // The path is fixed under the scratch drive and doesn't follow the preference. A test that
    // changes the preference can still look here for the container's wallets.
    QString documents() const { return drive.filePath("iCloud Drive/Kestrin/Documents"); }
    // The folder a test chooses for a downloaded wallet.
    QString chosenFolder() const
    {
        // mkpath also succeeds when the folder is already there, so asking twice is harmless.
        const QString folder = dir.filePath("Chosen");
        QDir().mkpath(folder);
        return folder;
    }
    // The script is a void lambda, so a failed ASSERT in it leaves the script but not the test:
    // the checks written after runManager still run.
    void runManager(const QString& walletPath, const std::function<void(QDialog&)>& script)
    {
        runSyncManager(seams, controller, walletPath, script);
    }
    // Opens the wizard for no wallet from the cloud set-up tab.
    SetupWizardWindow* openForNoWallet(QDialog& manager)
    {
        // The iCloud button is reached by way of the add button, so the order of the clicks
        // matters. Callers check the returned window for null before using it.
        click(manager, "addButton");
        click(manager, "iCloudSetupButton");
        return wizardOn(manager);
    }
    // The iCloud location, stored with the wallet linked two-way.
    void storedLocation(const QString& linkedWallet)
    {
        // Loading before the link is added keeps what is already stored when the set-up is saved
        // again. The name "Cloud" differs from the wizard's own default, "iCloud", so a test can
        // tell a reused location from a new one.
        SyncSetup setup{locations.targetClasses};
        setup.load();
        ErrorObject error;
        EXPECT_TRUE(setup.walletTargetLinks()
                        .createTargetLinkFromTarget(std::make_shared<iCloudTarget>(QString(), "Cloud"), linkedWallet,
                                                    nullptr, &error)
                        .target);
        // The link exists only in this local set-up until it is saved; the wizard works from
        // another one.
        setup.save();
    }

    // The cloud side lives in one scratch folder and the local wallets in the other, so wallets of
    // the same name can stand on both sides.
    ScratchFolder drive;
    ScratchFolder dir;
    apptesting::ScriptedSeams seams;
    CurrentDocuments openWallets;
    const SyncLocationKinds locations{.targetClasses = realTargetClasses()};
    // Declared last because it is built from openWallets and locations: members are constructed in
    // the order of declaration and destroyed in reverse.
    syncui::SyncManagerController controller{openWallets, locations};
};

} // namespace

TEST_F(iCloudSyncSetupTest, AnEmptyContainerHasNoWalletsToSetUp)
{
    runManager("", [&](QDialog& manager) {
        // Queued before the wizard opens, since the alert comes from its look into the container,
        // without a further click.
        seams.alerts.expect("No Wallets");
        // The wizard may be gone by the time the alert is answered. A QPointer turns null then,
        // and the last check accepts either a deleted or a hidden window.
        QPointer<SetupWizardWindow> wizard = openForNoWallet(manager);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->windowTitle(), "iCloud Setup");
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        EXPECT_EQ(seams.alerts.shown().last().informativeText,
                  "There are no wallets to set up.  Either there are no wallets present or all the wallets are "
                  "already set up to sync.");
        EXPECT_FALSE(wizard && wizard->isVisible()) << "nothing to go back to";
    });
}

TEST_F(iCloudSyncSetupTest, AContainerWalletIsCopiedIntoTheChosenFolderAndLinkedToTheKnownLocation)
{
    // The card marks where the wallet came from: finding "Visa" in the local file at the end
    // proves that the container's wallet was copied.
    ASSERT_TRUE(makeWalletWithCard(documents() + "/Home.wlt", "", QString(), "Visa"));
    ASSERT_TRUE(makeWalletWithCard(documents() + "/Work.wlt", ""));
    const QString work = dir.filePath("Work.wlt");
    ASSERT_TRUE(makeWalletWithCard(work, ""));
    storedLocation(work);
    const QString chosen = chosenFolder();
    const QString local = chosen + "/Home.wlt";

    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openForNoWallet(manager);
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        // Filled in step with the row names: Home.wlt pairs with true, Work.wlt with false because
        // storedLocation has linked a wallet of that name.
        QList<bool> enabled;
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView", &enabled), (QStringList{"Home.wlt", "Work.wlt"}));
        EXPECT_EQ(enabled, (QList<bool>{true, false})) << "Work already syncs with iCloud";
        EXPECT_FALSE(shown(*wizard, "checkingCloudTextField"));
        click(*wizard, "cloudWalletsNextButton");
        EXPECT_TRUE(shown(*wizard, "cloudWalletsWarningTextField")) << "no row chosen";
        selectRow(*wizard, "cloudWalletsTableView", 0);
        wizard->resize(520, 360);
        QCoreApplication::processEvents();
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "icloud-wizard-wallets"));

        // Cancelling the folder panel keeps the list; no password is asked.
        seams.panels.answer(QString());
        // The null string queued above stands for a cancelled panel, so this click must leave the
        // wizard on the list with no file written.
        click(*wizard, "cloudWalletsNextButton");
        EXPECT_EQ(pageOf(*wizard), Page::kCloudWalletsPage);
        EXPECT_TRUE(wizard->isVisible());
        EXPECT_FALSE(QFile::exists(local));
        // The location is stored: no name is asked, the link is made and synced.
        seams.panels.answer(chosen);
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(seams.panels.shown().last().message,
                  "Please choose the location where the downloaded wallet will be saved.");
        EXPECT_EQ(textOf(*wizard, "completeWalletNameTextField"), local);
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), "Cloud");
        click(*wizard, "completeCloseButton");
    });
    // The class of the target comes first, then the location's name. "Cloud" here shows that the
    // stored location was used and no second one made.
    EXPECT_EQ(storedLinks(local), QStringList{"iCloudTarget|Cloud|0"});
    EXPECT_EQ(cardNames(local, DBWallet::defaultWalletPassword()), (std::set<std::wstring>{L"Visa"}))
        << "copied out of the container";
}

TEST_F(iCloudSyncSetupTest, AnExistingLocalFileOfTheNameIsLinkedWithoutACopy)
{
    ASSERT_TRUE(makeWalletWithCard(documents() + "/Home.wlt", "", QString(), "Visa"));
    const QString chosen = chosenFolder();
    const QString local = chosen + "/Home.wlt";
    ASSERT_TRUE(makeWalletWithCard(local, "", QString(), "Desk"));
    // Taken before the wizard runs, to compare with the file once the choice to keep it has been
    // made.
    const QByteArray before = bytesOf(local);

    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openForNoWallet(manager);
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        selectRow(*wizard, "cloudWalletsTableView", 0);
        seams.panels.answer(chosen);
        // The number is the position of the button to press: 0 takes the first one, which here
        // keeps the local file.
        seams.alerts.expect("Use Existing File?", 0);
        click(*wizard, "cloudWalletsNextButton");
        // A new location: named first.
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        // Checked on the naming page because the sync hasn't started yet; afterwards the merge
        // changes the file.
        EXPECT_EQ(bytesOf(local), before) << "nothing was copied over the existing file";
        EXPECT_EQ(wizard->findChild<QLineEdit*>("locationNameTextField")->text(), "iCloud");
        typeInto(*wizard, "locationNameTextField", "My iCloud");
        // The two were made apart: another wallet of the same name, merged only on the user's word.
        seams.alerts.expect(QString(), 1);
        click(*wizard, "syncButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        click(*wizard, "completeCloseButton");
    });
    // Stops the test here if no alert was shown, as back() on an empty list is undefined.
    ASSERT_FALSE(seams.alerts.shown().isEmpty());
    EXPECT_TRUE(seams.alerts.shown().back().messageText.contains("a different wallet of the same name"));
    EXPECT_EQ(storedLinks(local), QStringList{"iCloudTarget|My iCloud|0"});
    // The container's wallet held Visa and the local one Desk; both cards in the local file show a
    // merge, not a replacement.
    EXPECT_EQ(cardNames(local, DBWallet::defaultWalletPassword()), (std::set<std::wstring>{L"Visa", L"Desk"}))
        << "merged by the first sync";
}

TEST_F(iCloudSyncSetupTest, AWalletPassedInIsSavedAtOnceAsICloudAndSynced)
{
    const QString notes = dir.filePath("Notes.wlt");
    ASSERT_TRUE(makeWalletWithCard(notes, "", QString(), "Visa"));

    runManager(notes, [&](QDialog& manager) {
        // With a wallet passed in there is nothing to pick from the container, so the wizard goes
        // to its last page without a list, a folder panel or a name.
        SetupWizardWindow* wizard = openFromSheet(manager, "iCloudServiceButton");
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeSyncLocationTextField"), "iCloud");
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(storedLinks(notes), QStringList{"iCloudTarget|iCloud|0"});
    // The container had no Notes.wlt before the run, so the card found there can only have come
    // from the local wallet.
    EXPECT_EQ(cardNames(documents() + "/Notes.wlt", DBWallet::defaultWalletPassword()),
              (std::set<std::wstring>{L"Visa"}))
        << "the first sync put the wallet into the container";

    // The run's password question gets no answer: no container wallet has a password of its own.
    iCloudSyncSetupController wizard(openWallets, locations);
    EXPECT_FALSE(wizard.promptForPassword(L"Notes", false));
}

TEST_F(iCloudSyncSetupTest, DownloadOnTheLocationListsTheContainersWallets)
{
    ASSERT_TRUE(makeWalletWithCard(documents() + "/Home.wlt", ""));
    const QString work = dir.filePath("Work.wlt");
    ASSERT_TRUE(makeWalletWithCard(work, ""));
    storedLocation(work);

    runManager("", [&](QDialog& manager) {
        // The location must be selected before the download button is looked at; row 0 is the one
        // storedLocation made.
        manager.findChild<QTableView*>("locationTable")->selectRow(0);
        auto* download = manager.findChild<QPushButton*>("downloadButton");
        ASSERT_TRUE(download->isEnabled());
        download->click();
        SetupWizardWindow* wizard = wizardOn(manager);
        ASSERT_TRUE(wizard);
        EXPECT_EQ(wizard->windowTitle(), "iCloud Setup");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        // Work.wlt is linked to the location but was not put into the container, and the list
        // shows what the container holds: Home.wlt alone.
        EXPECT_EQ(rowsOf(*wizard, "cloudWalletsTableView"), QStringList{"Home.wlt"});
        click(*wizard, "cloudWalletsCancelButton");
        EXPECT_FALSE(wizard->isVisible());
    });
}

// iCloud Drive is off while its folder is missing: the wizard says where the folder is expected and
// which setting names it, saves nothing when the user gives up, and goes on in the folder chosen.
TEST_F(iCloudSyncSetupTest, WithoutTheICloudDriveFolderTheWizardSaysWhereItIsExpectedAndSavesNothing)
{
    const QString notes = dir.filePath("Notes.wlt");
    ASSERT_TRUE(makeWalletWithCard(notes, "", QString(), "Visa"));
    const QString missing = drive.filePath("Elsewhere/iCloud Drive");
    // Replaces the folder that SetUp named. Nothing creates this path, so the wizard finds no
    // iCloud Drive folder.
    cpplib::openUserDefaults()->setValue(iCloudDriveFolder::preferenceKey, missing);
    const QString expectedTitle = "There is no iCloud Drive folder.";

    runManager(notes, [&](QDialog& manager) {
        // Button 1 is "Cancel" and button 0 "Choose Folder…", as the check of the buttons below
        // shows; the second run answers the same alert with 0.
        seams.alerts.expect(expectedTitle, 1);
        QPointer<SetupWizardWindow> wizard = openFromSheet(manager, "iCloudServiceButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return seams.alerts.allAnswered(); }));
        const QString said = seams.alerts.shown().last().informativeText;
        EXPECT_TRUE(said.contains("\"iCloudDriveFolder\"")) << said.toStdString();
        EXPECT_TRUE(said.contains(missing)) << said.toStdString();
        EXPECT_EQ(seams.alerts.shown().last().buttons, (QStringList{"Choose Folder…", "Cancel"}));
        EXPECT_FALSE(wizard && wizard->isVisible());
    });
    EXPECT_TRUE(storedLinks(notes).isEmpty()) << "no location saved that cannot sync";

    // Choosing the folder sets it and the set-up goes on there.
    const QString chosen = drive.filePath("iCloud Drive");
    // The same alert is expected again: giving up in the first run left the preference on the
    // missing path.
    runManager(notes, [&](QDialog& manager) {
        seams.alerts.expect(expectedTitle, 0);
        seams.panels.answer(chosen);
        SetupWizardWindow* wizard = openFromSheet(manager, "iCloudServiceButton");
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_FALSE(shown(*wizard, "completeFirstSyncFailedTextField"));
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(cpplib::openUserDefaults()->value(iCloudDriveFolder::preferenceKey).toString(), chosen);
    EXPECT_EQ(storedLinks(notes), QStringList{"iCloudTarget|iCloud|0"});
    EXPECT_TRUE(QFile::exists(documents() + "/Notes.wlt")) << "synced into the chosen folder's container";
}

// A container wallet with a password of its own: the wizard asks for it (with its hint) before the
// wallet is copied, and the first sync opens both copies with it.
TEST_F(iCloudSyncSetupTest, AContainerWalletWithAPasswordIsAskedForAndTheFirstSyncOpensItWithIt)
{
    // The password, its hint and the card, in that order. The hint must turn up on the password
    // page, and the card in the finished copy.
    ASSERT_TRUE(makeWalletWithCard(documents() + "/Home.wlt", "pa-Elm-3", "the elm", "Visa"));
    const QString chosen = chosenFolder();
    const QString local = chosen + "/Home.wlt";

    runManager("", [&](QDialog& manager) {
        SetupWizardWindow* wizard = openForNoWallet(manager);
        ASSERT_TRUE(wizard);
        ASSERT_TRUE(waitForPage(*wizard, Page::kCloudWalletsPage));
        selectRow(*wizard, "cloudWalletsTableView", 0);
        // No panel answer is queued yet, because the password page has to come before the folder
        // panel.
        click(*wizard, "cloudWalletsNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kPasswordPage));
        EXPECT_EQ(textOf(*wizard, "passwordHintValueTextField"), "the elm");
        typeInto(*wizard, "passwordWalletPasswordTextField", "wrong");
        click(*wizard, "passwordNextButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return shown(*wizard, "passwordWarningTextField"); }));
        // A wrong password must stop the wizard ahead of the copy, so no local file may exist yet.
        EXPECT_FALSE(QFile::exists(local));
        EXPECT_TRUE(apptesting::grabToPng(*wizard, "icloud-wizard-password"));

        typeInto(*wizard, "passwordWalletPasswordTextField", "pa-Elm-3");
        // Queued only now, with the right password typed, since accepting it is what brings up the
        // folder panel.
        seams.panels.answer(chosen);
        click(*wizard, "passwordNextButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kLocationNamePage));
        // The suggested name is left as it stands, which is why the stored link below reads
        // "iCloud".
        click(*wizard, "syncButton");
        ASSERT_TRUE(waitForPage(*wizard, Page::kCompletePage));
        EXPECT_EQ(textOf(*wizard, "completeTitleTextField"), "Sync is set up.");
        EXPECT_FALSE(shown(*wizard, "completeFirstSyncFailedTextField"));
        click(*wizard, "completeCloseButton");
    });
    EXPECT_EQ(storedLinks(local), QStringList{"iCloudTarget|iCloud|0"});
    // The copy opens with the wallet's own password, not the default one used in the other tests.
    EXPECT_EQ(cardNames(local, L"pa-Elm-3"), (std::set<std::wstring>{L"Visa"}));
    EXPECT_EQ(seams.panels.shown().last().directory, FolderUtilities::DocumentsFolder())
        << "the download's folder panel opens in Documents";
}
