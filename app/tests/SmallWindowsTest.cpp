/*
 * Opens the small windows, works their widgets by object name and checks what is left behind:
 * stored preferences, opened addresses, recorded service calls and visibility. The first fixture
 * clears the application state around each test and supplies scripted seams and recording
 * services; the second builds on the shell fixture and works with the rating controller of its
 * running app. Modal windows are handled by a callback that has to be handed to the modal seam
 * before the call that shows the window. Time comes from the scripted clock, so due dates are set
 * relative to it.
 */
#include "AppTestSupport.h"
#include "ShellTest.h"

#include "app/AboutController.h"
#include "app/AppController.h"
#include "app/HelpCenterController.h"
#include "app/MakerWebAddresses.h"
#include "app/PreferenceController.h"
#include "app/RatingController.h"
#include "app/SupportID.h"
#include "app/WalletFormatController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "appkit/widgets/GradientView.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Preferences, the modifier query and the current wallet version are shared by the whole process,
// so each test starts and ends with a reset.
class SmallWindowsTest : public ::testing::Test {
protected:
    void SetUp() override { resetApplicationState(); }
    void TearDown() override
    {
        // The tests install lambdas here; without this the last one would go on answering in the
        // next test.
        PreferenceController::setModifierQuery(nullptr);
        // The format chooser changes this static value, and a later test that makes a wallet would
        // otherwise get the version chosen here.
        WalletDatabaseFile::setCurrentDatabaseVersion(WalletDatabaseFile::defaultDatabaseVersion());
        resetApplicationState();
    }
    apptesting::ScriptedSeams seams;
    RecordingServices services;
};

TEST_F(SmallWindowsTest, TheWalletFormatChooserStoresAndAppliesTheVersion)
{
    WalletFormatController chooser;
    auto* table = chooser.findChild<QListWidget*>("formatTable");
    ASSERT_EQ(table->count(), 3);
    EXPECT_EQ(table->item(0)->text(), "Default (Version 13)");
    EXPECT_EQ(table->item(1)->text(), "Version 12");
    EXPECT_EQ(table->item(2)->text(), "Version 13");
    EXPECT_EQ(table->currentRow(), 0);

    // Choosing the row is enough, no button confirms it: row 1 stores 12 as the preference and
    // makes 12 the current version at once.
    table->setCurrentRow(1);
    EXPECT_EQ(UserPreferences::defaultWalletVersion(), 12);
    EXPECT_EQ(WalletDatabaseFile::currentDatabaseVersion(), 12);
    QTemporaryDir dir;
    // The wallet is made after the choice, so its file has to carry version 12 and not the default
    // 13.
    ASSERT_TRUE(makeWallet(dir.filePath("new.wlt"), "pw"));
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(dir.filePath("new.wlt"), QString()));
    EXPECT_EQ(wallet.getDatabaseVersion(), 12);
    wallet.close();

    // Row 0 stores 0, which stands for the default and not for a version of its own; the version
    // applied is then 13.
    table->setCurrentRow(0);
    EXPECT_EQ(UserPreferences::defaultWalletVersion(), 0);
    EXPECT_EQ(WalletDatabaseFile::currentDatabaseVersion(), 13);

    // Versions without a row, 11 and 14 here, fall back to row 0, so an unknown stored number
    // shows as the default.
    for (auto [version, row] : {std::pair{0, 0}, {11, 0}, {12, 1}, {13, 2}, {14, 0}})
        EXPECT_EQ(WalletFormatController::versionToRow(version), row) << version;
    // Row -1, which Qt gives when nothing is selected, and row 3, one past the end, both map to 0,
    // the default.
    for (auto [row, version] : {std::pair{-1, 0}, {0, 0}, {1, 12}, {2, 13}, {3, 0}})
        EXPECT_EQ(WalletFormatController::rowToVersion(row), version) << row;
}

TEST_F(SmallWindowsTest, TheFormatButtonShowsOnlyWithAltAndTheBackupFolderIsNotMade)
{
    const QString backups = FolderUtilities::AutomaticBackupFolder(false);
    // The folder is removed first, so the check further down would notice if showing its path had
    // made it again.
    QDir(backups).removeRecursively();
    // The last pass without Alt shows that a button shown in one window does not carry over to the
    // next one.
    for (bool alt : {false, true, false}) {
        // Set before the window is built and shown, because the button is checked without a key
        // event in between.
        PreferenceController::setModifierQuery([alt] { return alt ? Qt::AltModifier : Qt::NoModifier; });
        PreferenceController preferences;
        preferences.showWindow();
        EXPECT_EQ(preferences.findChild<QPushButton*>("walletFormatButton")->isVisible(), alt);
        preferences.openBackupsTab();
        EXPECT_EQ(preferences.findChild<QLabel*>("backupPathLabel")->text(), backups);
        EXPECT_FALSE(QFileInfo::exists(backups));
        if (alt) {
            apptesting::click(preferences, "walletFormatButton");
            ASSERT_TRUE(preferences.walletFormatController());
            EXPECT_TRUE(preferences.walletFormatController()->isVisible());
            // The backups tab is still in front from the check above, so the general tab is
            // brought back before the picture is taken.
            preferences.openGeneralTab();
            EXPECT_TRUE(apptesting::grabToPng(preferences, "preferences-general"));
        }
        preferences.close();
    }
}

// Where the desktop takes Alt+click or Alt closes the menu, Alt pressed in the open window shows
// the button.
TEST_F(SmallWindowsTest, AltPressedInTheOpenPreferencesShowsTheFormatButton)
{
    // The query answers no modifier during the whole test, so the button can appear only through
    // the key events sent below.
    PreferenceController::setModifierQuery([] { return Qt::NoModifier; });
    PreferenceController preferences;
    preferences.showWindow();
    preferences.activateWindow();
    // Qt gives a widget the keyboard focus only in an active window, so the test has to wait
    // before it calls setFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&preferences));
    auto* button = preferences.findChild<QPushButton*>("walletFormatButton");
    ASSERT_FALSE(button->isVisible());
    auto* box = preferences.findChild<QCheckBox*>("EnableLaunchWindow");
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A);
    EXPECT_FALSE(button->isVisible()) << "another key shows nothing";
    // The key goes to a focused check box and not to the window, so this also covers Alt pressed
    // while a child has the focus. The button has to stay after the release, or it could not be
    // clicked.
    QTest::keyPress(box, Qt::Key_Alt, Qt::AltModifier);
    QTest::keyRelease(box, Qt::Key_Alt);
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(preferences.walletFormatController());
    EXPECT_TRUE(preferences.walletFormatController()->isVisible());
    preferences.close();
}

TEST_F(SmallWindowsTest, GeneralAndBackupControlsWriteTheirPreferences)
{
    PreferenceController preferences;
    preferences.showWindow();
    // Each check box has its preference key as its object name, so one string finds the widget and
    // reads the stored value.
    for (const char* key :
         {"EnableLaunchWindow", "EnableClearPasteboardOnClose", "DisableFillgate", "UseSkypeForPhoneLinks",
          "UseClassicIcons", "DisableCrashReporting", "DisableAutomaticBackup"}) {
        auto* box = preferences.findChild<QCheckBox*>(key);
        ASSERT_TRUE(box) << key;
        // Compared before the click to show that the box was loaded from the preference; the
        // comparison after it shows that the flipped state was written.
        EXPECT_EQ(box->isChecked(), UserPreferences::boolValue(key)) << key;
        box->click();
        EXPECT_EQ(UserPreferences::boolValue(key), box->isChecked()) << key;
    }
    preferences.openBackupsTab();
    EXPECT_TRUE(apptesting::grabToPng(preferences, "preferences-backups"));
    // Show Backups Folder makes the folder and opens it.
    auto app = std::make_unique<AppController>(services.shell(), 40000);
    apptesting::click(preferences, "showBackupsFolderButton");
    ASSERT_EQ(seams.urls.opened.size(), 1);
    EXPECT_EQ(seams.urls.opened[0].toLocalFile(), FolderUtilities::AutomaticBackupFolder(false));
    EXPECT_TRUE(QFileInfo(FolderUtilities::AutomaticBackupFolder(false)).isDir());
}

TEST_F(SmallWindowsTest, AboutShowsVersionBuildAndSupportIdentifier)
{
    // The label in the window has to end with the identifier fetched here, so two requests must
    // give the same one. Its form is four groups of three digits, such as 123-456-789-012.
    const QString support = SupportID::createSupportID();
    EXPECT_TRUE(QRegularExpression("^\\d{3}-\\d{3}-\\d{3}-\\d{3}$").match(support).hasMatch());
    EXPECT_EQ(AboutController::versionLine(),
              QString("%1 Build %2").arg(KESTRIN_TEST_SHORT_VERSION).arg(KESTRIN_TEST_BUILD));
    // The checks have to run inside the callback, while the dialog is open; the click on okButton
    // comes last because it ends the dialog.
    seams.modal.expect([&](QDialog& about) {
        EXPECT_EQ(about.findChild<QLabel*>("versionLabel")->text(), AboutController::versionLine());
        EXPECT_TRUE(about.findChild<QLabel*>("supportLabel")->text().endsWith(support));
        EXPECT_TRUE(about.findChild<QLabel*>("linkLabel")->text().contains(MakerWebAddresses::homePage().toString()));
        EXPECT_TRUE(apptesting::grabToPng(about, "about"));
        apptesting::click(about, "okButton");
    });
    AboutController::showAboutWindow();
}

TEST_F(SmallWindowsTest, EachHelpCenterButtonActsAndCloses)
{
    struct Case {
        const char* button;
        QUrl opened;
    };
    for (const Case& c : {Case{"technicalSupportButton", MakerWebAddresses::technicalSupportPage()},
                          Case{"tutorialButton", MakerWebAddresses::tutorialsPage()}}) {
        // Emptied for each case, so the comparison with a one-item list also proves that the
        // button opened nothing else.
        seams.urls.opened.clear();
        seams.modal.expect([&](QDialog& help) {
            apptesting::click(help, c.button);
            // Checked inside the callback, straight after the click, so it is the button itself
            // that closed the window.
            EXPECT_FALSE(help.isVisible());
        });
        HelpCenterController::showHelpCenterWindow(services);
        EXPECT_EQ(seams.urls.opened, QList<QUrl>{c.opened}) << c.button;
    }
    // E-mail support is the information windows' contact form.
    seams.modal.expect([](QDialog& help) { apptesting::click(help, "emailSupportButton"); });
    HelpCenterController::showHelpCenterWindow(services);
    EXPECT_TRUE(services.calls.contains("showContactUsWindow"));
}

class RatingTest : public ShellTest {
protected:
    // Sets the due date relative to the scripted clock: -10 means due ten seconds ago, a positive
    // number means still to come.
    void dueIn(int64_t seconds)
    {
        UserPreferences::setNextRatingDisplayDate(QDateTime::fromSecsSinceEpoch(seams.clock.now() + seconds, Qt::UTC));
    }
    // Gives null both when no controller exists yet and when its window is hidden, so a test can
    // ask the same question before and after the first prompt.
    RatingController* shownWindow() const
    {
        RatingController* rating = app->ratingController();
        return rating && rating->isVisible() ? rating : nullptr;
    }
    // The search starts at the current page because the label is looked up by a name that the
    // pages share; a search from the window could find the label of a hidden page.
    QString pageText(RatingController& rating)
    {
        return rating.findChild<QStackedWidget*>("ratingTabView")
            ->currentWidget()
            ->findChild<QLabel*>("pageText")
            ->text();
    }
};

TEST_F(RatingTest, TheLaunchShowsTheWindowOnlyOnceItIsDue)
{
    // A date equal to now is not yet due: 0 shows nothing, while -1, one second in the past, shows
    // the window.
    dueIn(0);
    app->showRatingPrompt();
    EXPECT_FALSE(shownWindow());
    dueIn(-1);
    app->showRatingPrompt();
    RatingController* rating = shownWindow();
    ASSERT_TRUE(rating);
    EXPECT_EQ(rating->currentPage(), RatingController::IsHelping);
    EXPECT_EQ(
        pageText(*rating),
        "Now that you've had a chance to use Kestrin, we'd like to know: is it helping to make your life easier?");
    auto* gradient = rating->findChild<GradientView*>("gradientView");
    EXPECT_EQ(gradient->startColor(), QColor(143, 208, 190));
    EXPECT_EQ(gradient->endColor(), QColor(15, 132, 116));
    EXPECT_TRUE(apptesting::grabToPng(*rating, "rating"));
    // The close button changes nothing: the prompt comes again.
    rating->close();
    EXPECT_FALSE(UserPreferences::dontAskForRatingAgain());
    // Closing did not move the due date, so the date set above is still one second in the past and
    // the prompt appears again.
    app->showRatingPrompt();
    EXPECT_TRUE(shownWindow());
}

TEST_F(RatingTest, AfterAnUpdateTheTextsSpeakOfThisUpdate)
{
    UserPreferences::setUpdateIsInstalled(true);
    dueIn(-10);
    app->showRatingPrompt();
    // The reference is kept for the whole test: closing hides the window, and the later prompts
    // are expected to show this same controller again.
    RatingController& rating = *shownWindow();
    EXPECT_EQ(pageText(rating),
              "Now that you've had a chance to use this update, we'd like to know: is it helping to make your life "
              "easier?");
    apptesting::click(rating, "greatButton");
    EXPECT_EQ(rating.currentPage(), RatingController::ThankYou);
    EXPECT_EQ(pageText(rating), "We're glad we've made your life easier.  It would help us a lot if you'd take a "
                                "moment to give this update a star rating in the App Store.  Thanks!");
    rating.close();
    // The reminder type decides the first page of the next prompt: 1 leads to the rating page, 2
    // to the e-mail page. The due date is still in the past, so nothing else has to change.
    UserPreferences::setRatingReminderType(1);
    app->showRatingPrompt();
    EXPECT_EQ(rating.currentPage(), RatingController::ReadyToRate);
    EXPECT_EQ(pageText(rating),
              "You asked us to remind you about rating this update in the App Store.  Are you ready to rate it now?");
    rating.close();
    UserPreferences::setRatingReminderType(2);
    app->showRatingPrompt();
    EXPECT_EQ(rating.currentPage(), RatingController::ReadyToEmail);
}

TEST_F(RatingTest, TheButtonsWriteThePreferences)
{
    dueIn(-10);
    app->showRatingPrompt();
    RatingController& rating = *shownWindow();
    apptesting::click(rating, "greatButton");
    // Looked up at each call because the answer buttons switch the page; clicking within the page
    // keeps the search away from the others.
    auto page = [&rating] { return rating.findChild<QStackedWidget*>("ratingTabView")->currentWidget(); };
    apptesting::click(*page(), "remindRateLaterButton");
    EXPECT_FALSE(rating.isVisible());
    // 259200 seconds are 3 days of 86400 seconds, counted from the scripted clock.
    EXPECT_EQ(UserPreferences::nextRatingDisplayDate().toSecsSinceEpoch(), seams.clock.now() + 259200);
    EXPECT_EQ(UserPreferences::ratingReminderType(), 1);

    // Shown directly and not through the prompt, because the reminder has just moved the due date
    // three days ahead.
    rating.show();
    apptesting::click(rating, "problemsButton");
    apptesting::click(*page(), "remindEmailSupportLaterButton");
    EXPECT_EQ(UserPreferences::ratingReminderType(), 2);

    rating.show();
    apptesting::click(rating, "problemsButton");
    apptesting::click(*page(), "emailSupportButton");
    // Asking for support silences the prompt until the next update only; the permanent flag has to
    // stay false.
    EXPECT_TRUE(UserPreferences::dontAskForRatingUntilUpdate());
    EXPECT_FALSE(UserPreferences::dontAskForRatingAgain());
    EXPECT_EQ(seams.urls.opened.value(0), MakerWebAddresses::contactPage());

    rating.show();
    apptesting::click(rating, "greatButton");
    apptesting::click(*page(), "rateNowButton");
    EXPECT_TRUE(UserPreferences::dontAskForRatingAgain());
    // The list is not cleared in between, so the contact page is entry 0 and the review page entry
    // 1. With value() a missing entry gives an empty address and a failed check, not a crash.
    EXPECT_EQ(seams.urls.opened.value(1), MakerWebAddresses::reviewPage());
    EXPECT_FALSE(rating.isVisible());

    // Rating has just set this flag, so it is cleared to let the last check prove that the other
    // button sets it too.
    UserPreferences::setDontAskForRatingAgain(false);
    rating.show();
    apptesting::click(rating, "problemsButton");
    apptesting::click(*page(), "dontAskAgainButton");
    EXPECT_TRUE(UserPreferences::dontAskForRatingAgain());
}

} // namespace
