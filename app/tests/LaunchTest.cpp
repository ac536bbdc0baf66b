/*
 * Runs the start and quit sequences of the application against recorded services and scripted
 * dialogs, and checks the order of steps, the stored preferences and the wallet or window that
 * results. Tests usually write the preferences that choose the path, create the controller with
 * launch, and then call applicationDidFinishLaunching themselves, so files, arguments and hooks
 * can be put in place between the two steps. The services add their calls to one list, and hooks
 * that run during a synchronization note the state at that moment, which is how the order is
 * proved. Preferences outlive a controller, so the fixture resets them before and after a test.
 */
#include "AppTestSupport.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/LaunchWalletController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "app/WalletWindow.h"
#include "appkit/AppBundle.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include <sys/stat.h>

namespace {

class LaunchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        // The sample wallet and the new wallet are saved in this folder, so it has to exist before
        // a test answers a panel with a path inside it.
        QDir().mkpath(FolderUtilities::DocumentsFolder());
    }
    void TearDown() override
    {
        // A test may end before it launches anything, so the controller can be null here. The
        // documents are closed while the controller that owns their list is still alive.
        if (controller)
            controller->documentController().closeAllDocuments();
        // The controller goes before the state is reset, so nothing it stores on its way out is
        // left for the next test.
        controller.reset();
        resetApplicationState();
    }
    // Performs only the first half of the launch, with the given number as the running build. The
    // reference stays valid until TearDown or until another call replaces the controller.
    AppController& launch(int32_t build)
    {
        controller = std::make_unique<AppController>(services.shell(), build);
        controller->applicationWillFinishLaunching();
        return *controller;
    }

    apptesting::ScriptedSeams seams;
    RecordingServices services;
    // Members are destroyed in reverse order, so even without TearDown the controller would go
    // before the services and the scripted dialogs it was created with.
    std::unique_ptr<AppController> controller;
    ScratchFolder dir;
};

TEST_F(LaunchTest, FirstRunOffersAndOpensTheSampleWallet)
{
    const QString preferences = FolderUtilities::PreferencesFolder();
    QDir().mkpath(preferences);
    // Both current files must be absent, because the test expects the launch to fill them from the
    // older ones.
    QFile::remove(QDir(preferences).filePath("com.zoverivir.Kestrin.mac.plist"));
    QFile::remove(QDir(preferences).filePath("com.zoverivir.Kestrin.mac.LSSharedFileList.plist"));
    // Each old file holds its own name as its content, so a copied file tells where it came from.
    // There are two candidates for the main preferences file, and the checks below expect the one
    // with "mac" before the product name to win while the other stays where it is.
    for (const char* old : {"com.zoverivir.mac.Kestrin.plist", "com.zoverivir.Kestrin.plist",
                            "com.zoverivir.Kestrin.LSSharedFileList.plist"}) {
        QFile file(QDir(preferences).filePath(old));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(old);
    }
    const QString images = FolderUtilities::SampleImageFolder(true);
    // The two pictures test opposite cases: a missing one must be supplied from the bundle, and
    // one the user has changed must keep its contents.
    QFile::remove(QDir(images).filePath("Space.jpg"));
    {
        // The inner block closes the file, so its contents are on disk before the launch looks at
        // the folder.
        QFile mine(QDir(images).filePath("PurpleCircles.jpg"));
        ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
        mine.write("mine");
    }
    const QString samplePath = QDir(FolderUtilities::DocumentsFolder()).filePath("Sample Wallet.wlt");
    // A copy left by an earlier run could otherwise pass for the one this launch has to make.
    QFile::remove(samplePath);

    // The scripted answers follow the course of the launch: button 0, "Yes", accepts the sample,
    // the save panel returns its path, and the password is typed when the copied wallet is opened.
    seams.alerts.expect("Sample Wallet", 0);
    seams.panels.answer(samplePath);
    seams.modal.expect(apptesting::typePassword("sample"));
    // The usual umask would let every user read what a plain copy makes.
    const mode_t umaskBefore = umask(022);
    AppController& app = launch(40000);
    app.applicationDidFinishLaunching();
    // The umask belongs to the whole process, so it is put back before the first fatal assertion
    // can leave the test.
    umask(umaskBefore);

    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "Would you like to have a sample wallet that you can refer to?");
    EXPECT_EQ(seams.alerts.shown().first().buttons, QStringList({"Yes", "No"}));
    ASSERT_EQ(seams.panels.shown().size(), 1);
    const FilePanel& panel = seams.panels.shown().first();
    EXPECT_EQ(panel.title, "Save Sample Wallet");
    EXPECT_EQ(panel.directory, FolderUtilities::DocumentsFolder());
    EXPECT_EQ(panel.fileName, "Sample Wallet.wlt");
    EXPECT_EQ(panel.allowedFileTypes, QStringList({"wlt"}));

    EXPECT_EQ(apptesting::fileContents(samplePath),
              apptesting::fileContents(AppBundle::pathForResource("My Wallet", "wlt")));
    EXPECT_FALSE(apptesting::fileContents(samplePath).isEmpty());
    // Qt reports the rights of the owner and of the current user as separate bits, and for a file
    // the user owns both sets appear. The mode 0600 therefore reads as four flags.
    const QFileDevice::Permissions ownerOnly =
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
    EXPECT_EQ(QFileInfo(samplePath).permissions(), ownerOnly);
    EXPECT_EQ(QFileInfo(QDir(images).filePath("Space.jpg")).permissions(), ownerOnly);
    EXPECT_EQ(UserPreferences::stringValue("DefaultWalletFile"), samplePath);
    EXPECT_EQ(apptesting::fileContents(QDir(images).filePath("Space.jpg")),
              apptesting::fileContents(":/bundle/Space.jpg"));
    EXPECT_EQ(apptesting::fileContents(QDir(images).filePath("PurpleCircles.jpg")), "mine");

    EXPECT_EQ(apptesting::fileContents(QDir(preferences).filePath("com.zoverivir.Kestrin.mac.plist")),
              "com.zoverivir.mac.Kestrin.plist");
    EXPECT_TRUE(QFile::exists(QDir(preferences).filePath("com.zoverivir.Kestrin.plist")));
    EXPECT_EQ(apptesting::fileContents(QDir(preferences).filePath("com.zoverivir.Kestrin.mac.LSSharedFileList.plist")),
              "com.zoverivir.Kestrin.LSSharedFileList.plist");

    EXPECT_EQ(UserPreferences::changesVersionCode(), 40000);
    EXPECT_EQ(UserPreferences::intValue("LatestBuild"), 40000);
    // 432000 seconds are five days (5 x 86400). The exact comparison is possible because the time
    // comes from the scripted clock.
    EXPECT_EQ(UserPreferences::nextRatingDisplayDate().toSecsSinceEpoch(), seams.clock.now() + 432000);
    // No earlier build number was stored, so this counts as a first run and not as an update.
    EXPECT_FALSE(UserPreferences::updateIsInstalled());

    // Comparing the whole list checks the order and also that no other service was called. The
    // synchronization at launch is the one with start method 0.
    EXPECT_EQ(services.calls,
              QStringList({"startCrashReporter", "dropboxApplicationDidFinishLaunching", "createAvailableTargets",
                           "setAvailableTargets", "synchronizeUsingStartMethod 0"}));
    EXPECT_EQ(services.configuration.apiKey, "7f3012c169500af9c2b3b9e46ca998a1");
    EXPECT_EQ(services.configuration.userId.size(), 15);

    const auto& documents = app.documentController().documents();
    ASSERT_EQ(documents.size(), 1);
    EXPECT_EQ(documents.first()->fileURL().toLocalFile(), samplePath);
    ASSERT_NE(documents.first()->window(), nullptr);
    EXPECT_TRUE(documents.first()->window()->isVisible());
    QAbstractItemModel* tree = documents.first()->window()->treeView()->model();
    ASSERT_EQ(tree->rowCount(), 3);
    EXPECT_EQ(tree->index(0, 0).data().toString(), "Finances");
    EXPECT_EQ(tree->index(2, 0).data().toString(), "Personal");
    EXPECT_TRUE(app.didFinishLaunching());
}

TEST_F(LaunchTest, DecliningTheSampleLeavesNoDefaultWallet)
{
    // Button 1 is "No" in the list of buttons that the first-run test checks.
    seams.alerts.expect("Sample Wallet", 1);
    // With this preference off, the start must pass without the synchronization of method 0, which
    // the last check confirms.
    UserPreferences::setCloudSyncOnStart(false);
    AppController& app = launch(40000);
    app.applicationDidFinishLaunching();
    EXPECT_EQ(UserPreferences::stringValue("DefaultWalletFile"), "");
    EXPECT_TRUE(seams.panels.shown().isEmpty());
    ASSERT_NE(app.documentController().launchWalletController(), nullptr);
    EXPECT_TRUE(app.documentController().launchWalletController()->isVisible());
    EXPECT_FALSE(services.calls.contains("synchronizeUsingStartMethod 0"));
}

// The session that began with a new wallet: New Wallet… was clicked (its button then hides as the
// list fills), the wallet made with a password and locked. Return in the launch window opens the
// listed wallet, wherever the focus went, and never quits.
TEST_F(LaunchTest, ReturnAfterNewWalletAndLockOpensTheListedWallet)
{
    seams.alerts.expect("Sample Wallet", 1);
    UserPreferences::setCloudSyncOnStart(false);
    AppController& app = launch(40000);
    app.applicationDidFinishLaunching();
    LaunchWalletController* launchWindow = app.documentController().launchWalletController();
    ASSERT_NE(launchWindow, nullptr);
    // Focus and default buttons depend on the active window, so the test waits for activation
    // before it looks at them or sends keys.
    ASSERT_TRUE(QTest::qWaitForWindowActive(launchWindow));
    auto* newWallet = launchWindow->findChild<QPushButton*>("newWalletButton");
    ASSERT_NE(newWallet, nullptr);
    ASSERT_TRUE(newWallet->isVisible());
    auto* open = launchWindow->findChild<QPushButton*>("openButton");
    ASSERT_NE(open, nullptr);
    // The default button follows the list: New Wallet… while it is empty, Open once it lists one.
    EXPECT_TRUE(newWallet->isDefault());
    EXPECT_FALSE(open->isDefault());

    const QString path = QDir(FolderUtilities::DocumentsFolder()).filePath("New Wallet.wlt");
    QFile::remove(path);
    // The password fields sit in the accessory view of the panel, so they are filled while the
    // panel is up. A fatal assertion inside the lambda leaves only the lambda and not the test.
    seams.panels.answer(path, [](const FilePanel& panel) {
        ASSERT_TRUE(panel.accessoryView);
        apptesting::typeInto(*panel.accessoryView, "newPasswordField", "pw-new");
        apptesting::typeInto(*panel.accessoryView, "confirmPasswordField", "pw-new");
    });
    QTest::mouseClick(newWallet, Qt::LeftButton);
    ASSERT_TRUE(apptesting::waitUntil([&] { return app.documentController().documents().size() == 1; }));
    WalletWindow* window = app.documentController().documents().first()->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
    ASSERT_TRUE(apptesting::waitUntil([&] { return launchWindow->isVisible(); }));
    ASSERT_TRUE(QTest::qWaitForWindowActive(launchWindow));
    // The state was reset before the test, so the wallet just created is the only one the list can
    // hold.
    ASSERT_EQ(launchWindow->recentWalletsTable()->count(), 1);
    EXPECT_EQ(launchWindow->recentWalletsTable()->currentRow(), 0);
    EXPECT_TRUE(open->isDefault());
    EXPECT_FALSE(newWallet->isVisible());
    QString shot;
    EXPECT_TRUE(apptesting::grabToPng(*launchWindow, "launch-window-after-lock", &shot)) << shot.toStdString();

    bool terminated = false;
    QObject::connect(&app, &AppController::terminated, [&] { terminated = true; });
    seams.modal.expect(apptesting::typePassword("pw-new"));
    // The key goes to whatever widget has the focus instead of a chosen one, because Return must
    // reach the default button from there.
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->window(), launchWindow);
    QTest::keyClick(focused, Qt::Key_Return);
    // Waits for either outcome, so a Return that quits the application ends the wait at once and
    // is reported by the next check instead of by a timeout.
    ASSERT_TRUE(apptesting::waitUntil([&] { return app.documentController().documents().size() == 1 || terminated; }));
    EXPECT_FALSE(terminated);
    // Proves that the password was asked for again, so the single document found below was really
    // reopened and is not one that had stayed open.
    EXPECT_TRUE(seams.modal.allRun()) << "the password prompt";
    ASSERT_EQ(app.documentController().documents().size(), 1);
    EXPECT_EQ(app.documentController().documents().first()->fileURL().toLocalFile(), path);
    // The wallet lies in the documents folder and not in the scratch folder, so the test has to
    // delete it itself, after closing the document that uses it.
    app.documentController().closeAllDocuments();
    QFile::remove(path);
}

struct UpdateCase {
    int32_t latest;
    int32_t build;
    // The value expected after the launch for both the phone link preference and the classic icons
    // preference.
    bool presentationSwitchedOn;
};

// LaunchTest already derives from ::testing::Test, so only the parameter interface is added.
// TestWithParam would bring in that base a second time.
class UpdateTest : public LaunchTest, public ::testing::WithParamInterface<UpdateCase> {};

TEST_P(UpdateTest, AnUpdateSetsItsFlagsAndReschedulesTheRating)
{
    const UpdateCase& c = GetParam();
    UserPreferences::setValue("LatestBuild", c.latest);
    // Set to true so that the update has something to clear.
    UserPreferences::setDontAskForRatingUntilUpdate(true);
    AppController& app = launch(c.build);
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(UserPreferences::updateIsInstalled());
    EXPECT_FALSE(UserPreferences::dontAskForRatingUntilUpdate());
    // One day after the scripted time, where a first run gets five.
    EXPECT_EQ(UserPreferences::nextRatingDisplayDate().toSecsSinceEpoch(), seams.clock.now() + 86400);
    EXPECT_TRUE(services.calls.contains("onSoftwareUpdate"));
    EXPECT_LT(services.calls.indexOf("dropboxApplicationDidFinishLaunching"),
              services.calls.indexOf("onSoftwareUpdate"));
    EXPECT_LT(services.calls.indexOf("onSoftwareUpdate"), services.calls.indexOf("createAvailableTargets"));
    EXPECT_EQ(UserPreferences::useSkypeForPhoneLinks(), c.presentationSwitchedOn);
    EXPECT_EQ(UserPreferences::useClassicIcons(), c.presentationSwitchedOn);
    EXPECT_EQ(UserPreferences::intValue("LatestBuild"), c.build);
}

// The first two cases mark the boundary: coming from build 35298 switches both preferences on,
// coming from 35299 leaves them off. The third shows that a much older build falls on the same
// side as 35298.
INSTANTIATE_TEST_SUITE_P(Builds, UpdateTest,
                         ::testing::Values(UpdateCase{35298, 36000, true}, UpdateCase{35299, 36000, false},
                                           UpdateCase{1, 40000, true}));

TEST_F(LaunchTest, AnOlderBuildChangesNothing)
{
    UserPreferences::setValue("LatestBuild", 40000);
    // The running build 36000 is lower than the stored 40000. The stored number must not be
    // lowered, and none of the steps of an update may run.
    AppController& app = launch(36000);
    app.applicationDidFinishLaunching();
    EXPECT_EQ(UserPreferences::intValue("LatestBuild"), 40000);
    EXPECT_FALSE(UserPreferences::updateIsInstalled());
    EXPECT_FALSE(services.calls.contains("onSoftwareUpdate"));
    EXPECT_FALSE(UserPreferences::useClassicIcons());
}

TEST_F(LaunchTest, AFileGivenBeforeLaunchOpensAfterTheLaunchSyncAndSuppressesTheFallback)
{
    // A stored build equal to the running one makes the launch neither a first run nor an update,
    // so no sample wallet is offered. The tests below use the same setting to get an ordinary
    // start.
    UserPreferences::setValue("LatestBuild", 40000);
    const QString given = dir.filePath("given.wlt");
    const QString recent = dir.filePath("recent.wlt");
    ASSERT_TRUE(makeWallet(given, ""));
    ASSERT_TRUE(makeWallet(recent, ""));
    AppController& app = launch(40000);
    // The recent wallet is what the launch would fall back on, so opening only the given file
    // shows that the fallback was left out.
    app.documentController().noteNewRecentDocumentURL(QUrl::fromLocalFile(recent));
    // The hook writes the number of open documents into the list of calls while the
    // synchronization runs. The entry "documents 0" therefore proves that the given file was still
    // waiting at that time.
    services.duringSync = [&] {
        services.calls << QString("documents %1").arg(app.documentController().documents().size());
    };
    app.handleArguments({given});
    EXPECT_EQ(app.filesToOpen().size(), 1);
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(services.calls.contains("documents 0"));
    ASSERT_EQ(app.documentController().documents().size(), 1);
    EXPECT_EQ(app.documentController().documents().first()->fileURL().toLocalFile(), given);
    EXPECT_TRUE(app.filesToOpen().isEmpty());
}

TEST_F(LaunchTest, TheLastRecentWalletOpensWhenNothingElseIsGiven)
{
    UserPreferences::setValue("LatestBuild", 40000);
    const QString recent = dir.filePath("recent.wlt");
    ASSERT_TRUE(makeWallet(recent, ""));
    AppController& app = launch(40000);
    app.documentController().noteNewRecentDocumentURL(QUrl::fromLocalFile(recent));
    app.applicationDidFinishLaunching();
    ASSERT_EQ(app.documentController().documents().size(), 1);
    EXPECT_EQ(app.documentController().documents().first()->fileURL().toLocalFile(), recent);
}

TEST_F(LaunchTest, NothingToOpenShowsTheLaunchWindow)
{
    UserPreferences::setValue("LatestBuild", 40000);
    // The default wallet points to a file that does not exist, so the launch has to pass over it
    // and show the window.
    UserPreferences::setValue("DefaultWalletFile", dir.filePath("gone.wlt"));
    AppController& app = launch(40000);
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(app.documentController().documents().isEmpty());
    ASSERT_NE(app.documentController().launchWalletController(), nullptr);
    EXPECT_TRUE(app.documentController().launchWalletController()->isVisible());
}

TEST_F(LaunchTest, WithoutTheLaunchWindowAndNothingToOpenKestrinQuits)
{
    UserPreferences::setValue("LatestBuild", 40000);
    UserPreferences::setEnableLaunchWindow(false);
    AppController& app = launch(40000);
    bool terminated = false;
    // Connected before the second half of the launch, because the signal is sent during that call.
    QObject::connect(&app, &AppController::terminated, [&] { terminated = true; });
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(terminated);
}

TEST_F(LaunchTest, TheSyncManagerItemIsDisabledWhileASyncStartsAndWhileTheManagerRuns)
{
    UserPreferences::setValue("LatestBuild", 40000);
    QList<bool> enabledDuringSync;
    AppController& app = launch(40000);
    // Both hooks add to the same list, so it holds one value for each moment at which the item
    // must be disabled. They are set before the second half of the launch in order to catch its
    // synchronization too.
    services.duringSync = [&] { enabledDuringSync << app.isSyncManagerEnabled(); };
    services.duringSyncManager = [&] { enabledDuringSync << app.isSyncManagerEnabled(); };
    app.applicationDidFinishLaunching();
    EXPECT_TRUE(app.isSyncManagerEnabled());
    // Makes the services start a synchronization once the manager is done, which appears below as
    // start method 3.
    services.startSyncAfterSetup = true;
    app.showSyncManager(nullptr);
    EXPECT_TRUE(app.isSyncManagerEnabled());
    app.terminate();
    // The four values come from the synchronization at launch, the manager window, the
    // synchronization after its setup and the one at quit. Outside these moments the two checks
    // above find the item enabled.
    EXPECT_EQ(enabledDuringSync, QList<bool>({false, false, false, false}));
    // The part before the manager window belongs to the launch and is cut off. The space at the
    // end is part of the recorded text and has to match.
    EXPECT_EQ(
        services.calls.mid(services.calls.indexOf("showSyncManagerWindow ")),
        QStringList({"showSyncManagerWindow ", "synchronizeUsingStartMethod 3", "synchronizeUsingStartMethod 1"}));
}

TEST_F(LaunchTest, QuittingSyncsBeforeTheDocumentsClose)
{
    UserPreferences::setValue("LatestBuild", 40000);
    // Only the general preference for synchronizing on close is on, so it alone must be enough to
    // start the one at quit.
    UserPreferences::setCloudSyncOnClose(false);
    UserPreferences::setSyncOnClose(true);
    const QString path = dir.filePath("open.wlt");
    ASSERT_TRUE(makeWallet(path, ""));
    AppController& app = launch(40000);
    app.handleArguments({path});
    app.applicationDidFinishLaunching();
    ASSERT_EQ(app.documentController().documents().size(), 1);
    // Installed after the launch, so the synchronization at start leaves no entry of its own.
    services.duringSync = [&] {
        services.calls << QString("open documents %1").arg(app.documentController().documents().size());
    };
    bool terminated = false;
    QObject::connect(&app, &AppController::terminated, [&] { terminated = true; });
    app.terminate();
    EXPECT_TRUE(terminated);
    // The last two entries must be the synchronization at quit and a count of one, so the wallet
    // was still open while it ran. The list of documents is empty only after terminate has
    // returned.
    EXPECT_EQ(services.calls.mid(services.calls.size() - 2),
              QStringList({"synchronizeUsingStartMethod 1", "open documents 1"}));
    EXPECT_TRUE(app.documentController().documents().isEmpty());
}

// A run that cannot be ended at Quit (its engine still works): the sync at quit does not start,
// and the user is told so.
TEST_F(LaunchTest, QuittingUnderARunThatGoesOnSaysTheSyncAtQuitDidNotRun)
{
    UserPreferences::setValue("LatestBuild", 40000);
    UserPreferences::setSyncOnClose(true);
    AppController& app = launch(40000);
    app.applicationDidFinishLaunching();
    // Makes the services report a synchronization in progress when terminate is called. Quitting
    // must still go through, with an alert in place of the usual synchronization.
    services.syncing = true;
    seams.alerts.expect("The synchronization at quit did not run.");
    bool terminated = false;
    QObject::connect(&app, &AppController::terminated, [&] { terminated = true; });
    app.terminate();
    // Put back before TearDown, so closing the controller does not meet a run that seems to go on.
    services.syncing = false;
    EXPECT_TRUE(terminated);
    EXPECT_FALSE(services.calls.contains("synchronizeUsingStartMethod 1"));
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "Another synchronization was still running when Kestrin quit.");
}

TEST_F(LaunchTest, UrlArgumentsGoToTheRedirectHandler)
{
    AppController& app = launch(40000);
    app.handleArguments({"db-abc://oauth2/connect?state=x"});
    EXPECT_TRUE(app.filesToOpen().isEmpty());
    // applicationDidFinishLaunching is not called here, so the redirect is the only recorded call.
    // The address must arrive unchanged, with its query.
    EXPECT_EQ(services.calls, QStringList({"handleOpenUrl db-abc://oauth2/connect?state=x"}));
}

} // namespace
