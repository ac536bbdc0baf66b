/*
 * Drives the Security Manager window the way a user would and checks what ends up in the wallet
 * file, the password cache and the fake cloud wallet. The window is modal, so a test first queues
 * a script with seams.modal.expect, and the script runs inside the call that shows the window.
 * Alerts are queued the same way, with the button to answer by index. The fixture opens a fresh
 * wallet in a temporary directory as a document, and most tests close it afterwards and open the
 * file again, so that the checks read what was stored rather than what is in memory.
 */
#include "AppTestSupport.h"
#include "SecurityManagerTestSupport.h"

#include "app/MainMenu.h"
#include "app/SecurityManagerController.h"
#include "app/WalletDocument.h"
#include "app/WalletWindow.h"
#include "appkit/PassCache.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Asks for visibility relative to the dialog, so a widget on a page that is not current counts as
// hidden. A name that finds no widget also gives false, so a renamed widget still satisfies an
// EXPECT_FALSE.
bool shown(QDialog& dialog, const QString& name)
{
    auto* widget = dialog.findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(&dialog);
}

// Gives an empty string for a hidden or missing label, so one comparison with the expected text
// checks both that the line is visible and what it says.
QString visibleText(QDialog& dialog, const QString& labelName)
{
    auto* label = dialog.findChild<QLabel*>(labelName);
    return label && label->isVisibleTo(&dialog) ? label->text() : QString();
}

// Clicks instead of setting the state, so that the handlers of a user's click run too. A click
// toggles, hence the check first: a box already in the wanted state is left alone.
void tick(QDialog& dialog, const QString& boxName, bool on)
{
    auto* box = dialog.findChild<QCheckBox*>(boxName);
    ASSERT_NE(box, nullptr) << boxName.toStdString();
    if (box->isChecked() != on)
        box->click();
}

// Fills the three fields of the new password page without saving. A hint left out is typed as
// empty text, so nothing from an earlier round of the same script stays in that field.
void typeNewPassword(QDialog& dialog, const QString& password, const QString& confirm, const QString& hint = {})
{
    apptesting::typeInto(dialog, "newPasswordField", password);
    apptesting::typeInto(dialog, "newConfirmField", confirm);
    apptesting::typeInto(dialog, "newHintField", hint);
}

// No cloud set-up until a test makes one.
class OptionalCloudSync : public SyncEngineService {
public:
    // The document gets the engine's address when the fixture is built, before the test body runs.
    // Because this starts empty, a test can still add a cloud set-up by calling emplace() before
    // it opens the window.
    std::optional<FakeCloudSync> cloud;
    void onSoftwareUpdate() override {}
    // Looks at the optional on each call, so a cloud made after the document was constructed is
    // seen. Null stands for no saved links.
    std::unique_ptr<SyncLinksView> savedSyncLinks() override { return cloud ? cloud->savedSyncLinks() : nullptr; }
};

// Holds one document for each test, with scripted dialogs and alerts in place of a user. Helpers
// such as openWallet use ASSERT, which returns only from the helper and not from the test that
// called it.
class SecurityManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The password cache is shared by the whole process, so state is reset both before and
        // after each test to keep tests independent of their order.
        resetApplicationState();
        path = dir.filePath("Guarded.wlt");
    }
    void TearDown() override
    {
        // Some tests close the file themselves and one has the document closed by the window, so
        // both are asked before closing. The document is asked first, and its file is touched only
        // if it is still open.
        if (!document.isClosed() && document.walletFile().isOpen())
            document.walletFile().close();
        resetApplicationState();
    }
    // The document of a wallet with that password (empty: none), open and unlocked.
    void openWallet(const QString& password, const QString& hint = {},
                    const std::function<void(WalletDatabaseFile&)>& fill = {})
    {
        // The file is created first, with whatever fill changes in it, and only then opened by the
        // document. Settings made in fill are therefore already stored when the document reads the
        // wallet.
        ASSERT_TRUE(makeWallet(path, password, hint, fill));
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        if (!password.isEmpty()) {
            ASSERT_TRUE(document.walletFile().providePassword(password));
        }
        // Must come before the password is cached, because the cache entry is keyed by the
        // document's file URL. Tests later look the password up under the same URL.
        document.setFileURL(QUrl::fromLocalFile(path));
        if (!password.isEmpty())
            PassCache::appCache().addPassword(password, document.fileURL());
    }
    // Reads the closed wallet back: whether the password opens it, and its hint.
    static bool opensWith(const QString& path, const QString& password, QString* hint = nullptr)
    {
        // Uses a wallet object of its own, so the answer comes from the file and not from the
        // document's memory. Callers close the document's wallet first.
        WalletDatabaseFile wallet;
        if (!wallet.open(path, QString()))
            return false;
        // An empty password asks a different question: whether the wallet has no password at all,
        // not whether an empty one would be accepted.
        const bool opened = password.isEmpty() ? wallet.isNoPasswordWallet() : wallet.providePassword(password);
        // Read before the wallet is closed, and filled in even when the password was wrong. If the
        // file cannot be opened, the caller's hint is left as it was.
        if (hint)
            *hint = wallet.passwordHint();
        wallet.close();
        return opened;
    }

    apptesting::ScriptedSeams seams;
    // Removes the directory and the wallets in it when the fixture is destroyed. It is declared
    // before the document, so the document goes first.
    QTemporaryDir dir;
    QString path;
    OptionalCloudSync engine;
    RecordingServices services;
    // Declared last because it is built from services and the address of engine. Members are
    // destroyed in reverse order, so both outlive the document.
    WalletDocument document{services.shell({.syncEngine = &engine})};
};

// With a retry count of 3, the first two wrong passwords show an error on the page, and the third
// raises the alert, locks the wallet and closes the document.
TEST_F(SecurityManagerTest, TooManyWrongCurrentPasswordsLockTheWalletAndCloseTheDocument)
{
    openWallet("old", {}, [](WalletDatabaseFile& wallet) {
        wallet.security()->setLockWallet(true);
        wallet.security()->setRetryCount(3);
    });
    QStringList errors;
    seams.modal.expect([&](QDialog& dialog) {
        apptesting::click(dialog, "changePasswordButton");
        EXPECT_EQ(currentPageName(dialog), "currentPasswordPage");
        // The visibility check ends the loop if the window has gone away, so no more typing is
        // sent to a closed dialog.
        for (int attempt = 0; attempt < 3 && dialog.isVisible(); ++attempt) {
            apptesting::typeInto(dialog, "currentPasswordField", QString("wrong%1").arg(attempt));
            apptesting::click(dialog, "currentPasswordNextButton");
            errors << visibleText(dialog, "currentPasswordError");
        }
    });
    seams.alerts.expect("Too Many Attempts");
    document.showSecurityManager();
    // Only the first two entries are compared, since the third attempt is answered by the alert
    // and not by the error line.
    EXPECT_EQ(errors.mid(0, 2), QStringList({"This is not the correct password. Please try again.",
                                             "This is not the correct password. Please try again."}));
    EXPECT_EQ(seams.alerts.shown().value(0).informativeText,
              "You have exceeded the maximum number of password attempts allowed. This wallet will now be locked to "
              "prevent further password attempts.");
    EXPECT_TRUE(document.isClosed());
    // The document is already closed here, so a separate wallet object reads the lock back. This
    // shows that the lock was stored and would survive a restart.
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.security()->isWalletLocked());
    wallet.close();
}

// Follows the whole change from the current password to the saved one, then checks the three
// places it must reach: the cache, the file's password and the file's hint.
TEST_F(SecurityManagerTest, ANewPasswordAndHintReplaceTheOldOnes)
{
    openWallet("old", "old hint");
    seams.modal.expect([](QDialog& dialog) {
        apptesting::click(dialog, "changePasswordButton");
        EXPECT_TRUE(shown(dialog, "currentHintBox"));
        apptesting::typeInto(dialog, "currentPasswordField", "old");
        apptesting::click(dialog, "currentPasswordNextButton");
        EXPECT_EQ(currentPageName(dialog), "newPasswordPage");
        EXPECT_TRUE(shown(dialog, "newNoPasswordBox"));
        typeNewPassword(dialog, "n3w", "n3w", "new hint");
        apptesting::click(dialog, "newPasswordSaveButton");
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    // openWallet cached "old" under this URL, so finding "n3w" shows that the save replaced the
    // entry. It is read before the wallet is closed.
    EXPECT_EQ(PassCache::appCache().passwordForWallet(document.fileURL()), "n3w");
    document.walletFile().close();
    QString hint;
    EXPECT_TRUE(opensWith(path, "n3w", &hint));
    EXPECT_EQ(hint, "new hint");
    // Without this check the test would also pass if the new password were added and the old one
    // still opened the wallet.
    EXPECT_FALSE(opensWith(path, "old"));
}

// Each rejected save must stay on the page and show one particular error. Cancelling afterwards
// must leave the old password in force.
TEST_F(SecurityManagerTest, NewPasswordsAreCheckedInOrder)
{
    openWallet("old");
    struct Case {
        QString password, confirm, field, error;
    };
    // The rows fix which check wins. An empty password with "x" as confirmation also fails to
    // match, yet the empty password is what gets reported. Likewise "abc" with an empty
    // confirmation reports the empty field and not the mismatch.
    const QList<Case> cases = {
        {"", "", "newPasswordError", "Password cannot be empty."},
        {"", "x", "newPasswordError", "Password cannot be empty."},
        {"abc", "", "newConfirmError", "Password confirmation cannot be empty."},
        {"abc", "abd", "newConfirmError", "The password and confirmation do not match. Please enter these again."},
    };
    seams.modal.expect([&](QDialog& dialog) {
        apptesting::click(dialog, "changePasswordButton");
        apptesting::typeInto(dialog, "currentPasswordField", "old");
        apptesting::click(dialog, "currentPasswordNextButton");
        for (const Case& c : cases) {
            typeNewPassword(dialog, c.password, c.confirm);
            apptesting::click(dialog, "newPasswordSaveButton");
            EXPECT_EQ(currentPageName(dialog), "newPasswordPage");
            EXPECT_EQ(visibleText(dialog, c.field), c.error)
                << c.password.toStdString() << "/" << c.confirm.toStdString();
        }
        // An error line goes once its field holds something.
        apptesting::typeInto(dialog, "newConfirmField", "a");
        // After the last row the field shows the mismatch error. Typing "a" clears it although "a"
        // still differs from "abc", because the comparison is made again only on saving.
        EXPECT_FALSE(shown(dialog, "newConfirmError"));
        apptesting::click(dialog, "newPasswordCancelButton");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    document.walletFile().close();
    EXPECT_TRUE(opensWith(path, "old"));
}

TEST_F(SecurityManagerTest, RemovingThePasswordMakesANoPasswordWalletThatWarns)
{
    openWallet("old");
    seams.modal.expect([](QDialog& dialog) {
        apptesting::click(dialog, "changePasswordButton");
        apptesting::typeInto(dialog, "currentPasswordField", "old");
        apptesting::click(dialog, "currentPasswordNextButton");
        // Text is typed before the box is ticked so that the tick has something to clear.
        // Otherwise the check for an empty field would pass without proving anything.
        apptesting::typeInto(dialog, "newPasswordField", "typed");
        tick(dialog, "newNoPasswordBox", true);
        EXPECT_TRUE(shown(dialog, "newNoPasswordWarning"));
        EXPECT_FALSE(dialog.findChild<QLineEdit*>("newPasswordField")->isEnabled());
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("newPasswordField")->text().isEmpty());
        apptesting::click(dialog, "newPasswordSaveButton");
        EXPECT_TRUE(shown(dialog, "noPasswordBox"));
        EXPECT_FALSE(shown(dialog, "hasPasswordBox"));
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    EXPECT_TRUE(document.walletFile().isNoPasswordWallet());
    EXPECT_TRUE(document.walletFile().warnOnNoPassword());
    // The cached "old" must be gone as well. A null string, and not merely an empty one, is how
    // the cache says it has no entry.
    EXPECT_TRUE(PassCache::appCache().passwordForWallet(document.fileURL()).isNull());
}

// Opens two wallets one after the other in the same document, first without and then with a
// password, and checks that the main page swaps its boxes and its subtitle.
TEST_F(SecurityManagerTest, TheMainPageFollowsWhetherTheWalletHasAPassword)
{
    openWallet("");
    seams.modal.expect([](QDialog& dialog) {
        EXPECT_TRUE(shown(dialog, "noPasswordBox"));
        EXPECT_FALSE(shown(dialog, "hasPasswordBox"));
        EXPECT_FALSE(shown(dialog, "cloudPasswordBox"));
        // Linux has no biometric device.
        EXPECT_FALSE(shown(dialog, "touchIDButton"));
        EXPECT_EQ(visibleText(dialog, "lockOptionsSubtitle"),
                  "Enable lock options by setting a password for this wallet.");
        EXPECT_TRUE(apptesting::grabToPng(dialog, "security-manager-main"));
        // The defaults change nothing for a wallet without a password.
        apptesting::click(dialog, "lockOptionsButton");
        apptesting::click(dialog, "lockOptionsDefaultsButton");
        apptesting::click(dialog, "lockOptionsOKButton");
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    WalletSecurity* security = document.walletFile().security();
    // The script above is only queued so far, so this runs before it. Starting with the timeout
    // off means the later check would catch the Defaults button switching it on for a wallet
    // without a password.
    security->setTimeoutEnabled(false);
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    EXPECT_FALSE(security->timeoutEnabled());
    EXPECT_FALSE(security->lockWallet());
    // The second openWallet creates its wallet at the same path, so the first one has to be closed
    // before that.
    document.walletFile().close();

    openWallet("pw");
    seams.modal.expect([](QDialog& dialog) {
        EXPECT_TRUE(shown(dialog, "hasPasswordBox"));
        EXPECT_FALSE(shown(dialog, "noPasswordBox"));
        EXPECT_EQ(visibleText(dialog, "lockOptionsSubtitle"), "Use lock options to better protect your wallet.");
        apptesting::grabToPng(dialog, "security-manager-main-password");
        // The window is closed here without Done, and the show call is still expected to return
        // true.
        dialog.close();
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
}

TEST_F(SecurityManagerTest, LockOptionsAreCheckedOnOKAndWrittenOnlyThen)
{
    openWallet("pw");
    struct Case {
        QString retries, minutes, inactivity, error, text;
    };
    // In each row exactly one field is out of range, and the others hold valid values such as 3,
    // 30 and 20, so the error can only come from the field under test. The values 0 and 1000 lie
    // just outside the range of 1 to 999.
    const QList<Case> cases = {
        {"3", "0", "20", "lockDurationError", "Lock out time must be greater than zero."},
        {"3", "1000", "20", "lockDurationError", "Lock out time must be greater than zero."},
        {"0", "30", "20", "retryCountError", "Number of retries must be greater than zero."},
        {"3", "30", "0", "inactivityError", "Inactivity time must be between 1 and 999 minutes."},
        {"3", "30", "1000", "inactivityError", "Inactivity time must be between 1 and 999 minutes."},
    };
    seams.modal.expect([&](QDialog& dialog) {
        apptesting::click(dialog, "lockOptionsButton");
        // Remembered before any typing, so that reopening the page after Cancel can be compared
        // with the stored value and not with a fixed number.
        const QString storedRetries = dialog.findChild<QLineEdit*>("retryCountField")->text();
        tick(dialog, "failedPasswordBox", true);
        tick(dialog, "inactivityBox", true);
        for (const Case& c : cases) {
            apptesting::typeInto(dialog, "retryCountField", c.retries);
            apptesting::typeInto(dialog, "lockDurationField", c.minutes);
            apptesting::typeInto(dialog, "inactivityField", c.inactivity);
            apptesting::click(dialog, "lockOptionsOKButton");
            EXPECT_EQ(currentPageName(dialog), "lockOptionsPage");
            EXPECT_EQ(visibleText(dialog, c.error), c.text)
                << c.retries.toStdString() << " " << c.minutes.toStdString();
        }
        // Cancel forgets the edits.
        apptesting::typeInto(dialog, "retryCountField", "4");
        apptesting::click(dialog, "lockOptionsCancelButton");
        apptesting::click(dialog, "lockOptionsButton");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("retryCountField")->text(), storedRetries);
        // setLockWallet(false) below runs before this script, so the stored state is off. The box
        // was ticked before Cancel, and finding it clear again shows that the page is refilled
        // from the wallet.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("failedPasswordBox")->isChecked());
        // Limits beyond the model's coercion are kept: 120 minutes stay 120.
        tick(dialog, "failedPasswordBox", true);
        tick(dialog, "inactivityBox", true);
        apptesting::typeInto(dialog, "retryCountField", "4");
        apptesting::typeInto(dialog, "lockDurationField", "120");
        apptesting::typeInto(dialog, "inactivityField", "120");
        apptesting::click(dialog, "lockOptionsOKButton");
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    WalletSecurity* security = document.walletFile().security();
    // Starts from a known off state, so lockWallet() reading true at the end can only come from
    // the OK in the script.
    security->setLockWallet(false);
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    document.walletFile().close();
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.security()->lockWallet());
    EXPECT_EQ(wallet.security()->retryCount(), 4);
    EXPECT_EQ(wallet.security()->lockDuration(), 120);
    EXPECT_EQ(wallet.security()->inactiveTimeOut(), 120);
    wallet.close();
}

// In this mode the window opens straight on the new password page, without asking for the current
// one. The script clicks no Done button because a successful save ends the window by itself.
TEST_F(SecurityManagerTest, ChangePasswordModeHidesTheNoPasswordBoxSkipsTheCloudAndEndsWithYes)
{
    FakeCloudSync& sync = engine.cloud.emplace();
    openWallet("old");
    seams.modal.expect([](QDialog& dialog) {
        EXPECT_EQ(currentPageName(dialog), "newPasswordPage");
        EXPECT_FALSE(shown(dialog, "newNoPasswordBox"));
        typeNewPassword(dialog, "fresh", "fresh");
        apptesting::click(dialog, "newPasswordSaveButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document,
                                                                     SecurityManagerController::Mode::ChangePassword));
    // A cloud set-up exists here, so no wallet made and no calls recorded mean that this mode
    // leaves the cloud alone, and not that there was none to ask.
    EXPECT_EQ(sync.cloudWalletsMade, 0);
    EXPECT_TRUE(sync.cloudWallet->calls.isEmpty());
    document.walletFile().close();
    EXPECT_TRUE(opensWith(path, "fresh"));
}

// The change of the local password up to the question about the cloud wallet.
void changeToNewPassword(QDialog& dialog)
{
    // Expects a wallet opened with "old". It returns right after the Save click without waiting,
    // so each caller checks for itself which page the cloud's answer leads to.
    apptesting::click(dialog, "changePasswordButton");
    apptesting::typeInto(dialog, "currentPasswordField", "old");
    apptesting::click(dialog, "currentPasswordNextButton");
    typeNewPassword(dialog, "n3w", "n3w", "hint");
    apptesting::click(dialog, "newPasswordSaveButton");
}

TEST_F(SecurityManagerTest, AMatchingCloudWalletIsOfferedTheSameChange)
{
    FakeCloudSync& sync = engine.cloud.emplace();
    sync.cloudWallet->password = "old";
    openWallet("old");
    seams.modal.expect([&](QDialog& dialog) {
        EXPECT_TRUE(shown(dialog, "cloudPasswordBox"));
        changeToNewPassword(dialog);
        // The fake answers later and not within the click, so the waiting page can be seen at
        // once. The pages that follow have to be awaited with waitUntil.
        EXPECT_EQ(currentPageName(dialog), "waitingPage");
        EXPECT_EQ(visibleText(dialog, "waitingLabel"), "Checking for a matching cloud wallet.");
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "cloudWalletPasswordPage"; }));
        EXPECT_EQ(visibleText(dialog, "cloudPasswordPrompt"),
                  "This wallet is set up to sync with your matching cloud wallet on Dropbox. The passwords need to "
                  "match for sync to be successful.");
        apptesting::click(dialog, "cloudPasswordYesButton");
        EXPECT_EQ(visibleText(dialog, "waitingLabel"), "Updating password of matching cloud wallet.");
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "mainPage"; }));
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    // The cloud wallet's password is "old", so the first validity question succeeds and "n3w" is
    // never tried. The change then carries the new password, the hint and the old password, in
    // that order.
    EXPECT_EQ(sync.cloudWallet->calls, QStringList({"doesCloudWalletExist", "isPasswordValid old",
                                                    "changeCloudWalletPassword NO n3w hint old"}));
    document.walletFile().close();
    EXPECT_TRUE(opensWith(path, "n3w"));
}

// The cloud wallet is asked about the old password and then the new one, and "elsewhere" matches
// neither. Answering No must drop the local change too.
TEST_F(SecurityManagerTest, ACloudWalletThatMatchesNeitherPasswordShowsTheMismatch)
{
    FakeCloudSync& sync = engine.cloud.emplace();
    sync.cloudWallet->password = "elsewhere";
    openWallet("old");
    seams.modal.expect([&](QDialog& dialog) {
        changeToNewPassword(dialog);
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "passwordMismatchPage"; }));
        EXPECT_TRUE(visibleText(dialog, "mismatchLabel")
                        .startsWith("This wallet is set up to sync with your matching cloud wallet on Dropbox but "
                                    "you're changing the local wallet password"));
        apptesting::click(dialog, "mismatchNoButton");
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    EXPECT_EQ(sync.cloudWallet->calls,
              QStringList({"doesCloudWalletExist", "isPasswordValid old", "isPasswordValid n3w"}));
    document.walletFile().close();
    // The local save waits for the outcome of the cloud question. Had it been written first, the
    // file would open with "n3w" here.
    EXPECT_TRUE(opensWith(path, "old"));
}

// Unlike a mismatch that is answered with No, an error while looking for the cloud wallet does not
// stop the local change: it is shown as an alert and "n3w" is saved.
TEST_F(SecurityManagerTest, AFailedExistenceCheckIsPresentedAndTheChangeSavedLocally)
{
    FakeCloudSync& sync = engine.cloud.emplace();
    sync.cloudWallet->existError = ErrorObject("test", 5, {{ErrorObject::localizedDescriptionKey, "No network."}});
    openWallet("old");
    seams.alerts.expect("No network.");
    seams.modal.expect([&](QDialog& dialog) {
        changeToNewPassword(dialog);
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "mainPage"; }));
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    document.walletFile().close();
    EXPECT_TRUE(opensWith(path, "n3w"));
}

TEST_F(SecurityManagerTest, CancelWhileWaitingCancelsTheCloudWork)
{
    FakeCloudSync& sync = engine.cloud.emplace();
    // Keeps the fake from answering, so the waiting page stays up long enough for the script to
    // press Cancel.
    sync.cloudWallet->hold = true;
    openWallet("old");
    seams.modal.expect([&](QDialog& dialog) {
        changeToNewPassword(dialog);
        EXPECT_EQ(currentPageName(dialog), "waitingPage");
        apptesting::click(dialog, "waitingCancelButton");
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        // The cancelled question still answers NO; that answer must not save the change.
        ASSERT_TRUE(apptesting::waitUntil([&] { return sync.cloudWallet->answersGiven == 1; }));
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    EXPECT_TRUE(sync.cloudWallet->calls.contains("cancel"));
    document.walletFile().close();
    EXPECT_TRUE(opensWith(path, "old"));
}

TEST_F(SecurityManagerTest, TheCloudPasswordAloneCanBeChanged)
{
    FakeCloudSync& sync = engine.cloud.emplace();
    // Differs from the local "old" on purpose, so the test can tell which of the two passwords the
    // page checks against.
    sync.cloudWallet->password = "cloudpw";
    sync.cloudWallet->hint = "cloud hint";
    openWallet("old");
    seams.modal.expect([&](QDialog& dialog) {
        apptesting::click(dialog, "changeCloudPasswordButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "currentCloudPasswordPage"; }));
        EXPECT_TRUE(shown(dialog, "currentCloudHintBox"));
        apptesting::typeInto(dialog, "currentCloudPasswordField", "wrong");
        apptesting::click(dialog, "currentCloudPasswordNextButton");
        // The password is checked asynchronously, so the error line appears some time after the
        // click and cannot be read right away.
        ASSERT_TRUE(apptesting::waitUntil([&] { return shown(dialog, "currentCloudPasswordError"); }));
        EXPECT_EQ(visibleText(dialog, "currentCloudPasswordError"),
                  "This is not the correct password. Please try again.");
        apptesting::typeInto(dialog, "currentCloudPasswordField", "cloudpw");
        apptesting::click(dialog, "currentCloudPasswordNextButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "newCloudPasswordPage"; }));
        apptesting::typeInto(dialog, "newCloudPasswordField", "c2");
        apptesting::typeInto(dialog, "newCloudConfirmField", "c2");
        apptesting::click(dialog, "newCloudPasswordSaveButton");
        ASSERT_TRUE(apptesting::waitUntil([&] { return currentPageName(dialog) == "mainPage"; }));
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    // The two spaces in a row are an empty hint: only the new password and its confirmation were
    // typed. The last word is the cloud wallet's current password, not the local one.
    EXPECT_EQ(sync.cloudWallet->calls.last(), "changeCloudWalletPassword NO c2  cloudpw");
}

TEST_F(SecurityManagerTest, TheMenuCommandAndTheToolbarItemOpenTheWindow)
{
    openWallet("pw");
    ASSERT_TRUE(document.walletFile().loadCategories());
    document.makeWindowControllers();
    // The same command is reached through two separate actions, one in the menu and one in the
    // toolbar, so each is found by its object name and triggered in turn.
    for (const QString& name : {QString("securityManagerAction"), QString("Security Manager Item Identifier")}) {
        auto* action = document.window()->findChild<QAction*>(name);
        ASSERT_NE(action, nullptr) << name.toStdString();
        action->setEnabled(true);
        // Validation runs after the action was enabled by hand, so for the menu action the check
        // below tests the menu's own decision. The toolbar item does not go through this step.
        if (name == "securityManagerAction")
            document.window()->menu().validate();
        EXPECT_TRUE(action->isEnabled()) << name.toStdString();
        seams.modal.expect([](QDialog& dialog) {
            EXPECT_EQ(dialog.objectName(), "securityManagerWindow");
            apptesting::click(dialog, "doneButton");
        });
        action->trigger();
        // Shows that the trigger really opened the window. If it had done nothing, the queued
        // script would still be waiting and its own checks would never have run.
        EXPECT_TRUE(seams.modal.allRun()) << name.toStdString();
    }
    delete document.window();
}

TEST_F(SecurityManagerTest, DeletingTheResetCardFromTheTreeBringsTheNoticeBack)
{
    openWallet("pw");
    WalletDatabaseFile& wallet = document.walletFile();
    ASSERT_TRUE(wallet.loadCategories());
    const uint64_t categoryId = addCategory(wallet, "Keys");
    document.makeWindowControllers();
    const std::shared_ptr<CardObject> card =
        wallet.createEmergencyResetCardWithCategory(wallet.categoryWithID(categoryId), "d", "l", "i");
    ASSERT_TRUE(card);
    // Asks for silence about a missing reset card while one exists. The notice must come back
    // after the card is deleted, so this earlier choice may not outlast the card.
    wallet.setDontNotifyIfNoResetKey(true);
    document.updateEPRNotification();
    auto* notice = document.window()->findChild<QPushButton*>("eprNotificationButton");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisibleTo(document.window()));
    ASSERT_TRUE(document.selectWalletObject(wallet.objectWithID(card->objectid()).get()));
    // Answers the alert raised by deleteSelected() with its first button, index 0, after which the
    // card is expected to be gone.
    seams.alerts.expect(QString(), 0);
    document.deleteSelected();
    EXPECT_FALSE(wallet.isEmergencyResetAvailable());
    EXPECT_TRUE(notice->isVisibleTo(document.window()));
    delete document.window();
}

TEST_F(SecurityManagerTest, EveryPasswordFieldOfTheWindowTakesAtMost255Characters)
{
    // The limit is a property of each form: a misspelt one would leave the field unlimited.
    openWallet("pw");
    seams.modal.expect([](QDialog& dialog) {
        QStringList passwordFields;
        for (QLineEdit* field : dialog.findChildren<QLineEdit*>()) {
            // Passes over ordinary fields such as hints and lock options, which this limit does
            // not concern.
            if (field->echoMode() != QLineEdit::Password)
                continue;
            passwordFields << field->objectName();
            field->clear();
            // Types one character more than the limit, so a size of exactly 255 shows that the
            // last one was refused.
            QTest::keyClicks(field, QString(256, QChar('p')));
            EXPECT_EQ(field->text().size(), 255) << field->objectName().toStdString();
        }
        // The current, new and confirming fields, for the wallet and for its cloud wallet.
        EXPECT_EQ(passwordFields.size(), 6) << passwordFields.join(", ").toStdString();
        dialog.close();
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
}

// Adds a wallet whose reminder flag is already on. The tests then call walletHasBeenOpened()
// directly, which is where the reminder is raised.
class NoPasswordReminderTest : public SecurityManagerTest {
protected:
    // Opens the no-password wallet as a document with its window, as the controller does.
    void openWithReminder()
    {
        ASSERT_TRUE(makeWallet(path, ""));
        // The flag is set through a separate wallet object that is closed before the document
        // opens the file, so the document has to read it from the file.
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        wallet.setWarnOnNoPassword(true);
        wallet.close();
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        document.setFileURL(QUrl::fromLocalFile(path));
    }
};

TEST_F(NoPasswordReminderTest, DontTellMeAgainEndsTheReminder)
{
    openWithReminder();
    // Answers with button index 2. The buttons are listed as "Remind Me Later", "Set Password" and
    // "Don't Tell Me Again", so 0, 1 and 2 stand for them in that order in these tests.
    seams.alerts.expect("WARNING!", 2);
    document.walletHasBeenOpened();
    ASSERT_EQ(seams.alerts.shown().size(), 1);
    EXPECT_EQ(seams.alerts.shown()[0].buttons, QStringList({"Remind Me Later", "Set Password", "Don't Tell Me Again"}));
    EXPECT_EQ(seams.alerts.shown()[0].informativeText,
              "This wallet does not have a password. You must set a password for this wallet if you wish to store "
              "your info securely.");
    EXPECT_FALSE(document.walletFile().warnOnNoPassword());
    // The second opening must stay quiet: no further alert is queued, and the number shown stays
    // at 1.
    document.walletHasBeenOpened();
    EXPECT_EQ(seams.alerts.shown().size(), 1);
}

TEST_F(NoPasswordReminderTest, RemindMeLaterRemindsAgain)
{
    openWithReminder();
    // One expectation is queued for each of the two openings below, because choosing to be
    // reminded later leaves the flag on and the alert comes up both times.
    seams.alerts.expect("WARNING!", 0);
    seams.alerts.expect("WARNING!", 0);
    document.walletHasBeenOpened();
    document.walletHasBeenOpened();
    EXPECT_TRUE(document.walletFile().warnOnNoPassword());
}

TEST_F(NoPasswordReminderTest, SetPasswordOpensTheSecurityManager)
{
    openWithReminder();
    seams.alerts.expect("WARNING!", 1);
    // The window opens from within walletHasBeenOpened() once the alert is answered, so its script
    // has to be queued beforehand along with the alert.
    seams.modal.expect([](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "securityManagerWindow");
        // A wallet without a password has no current one to ask for, so this button leads directly
        // to the new password fields.
        apptesting::click(dialog, "setPasswordButton");
        typeNewPassword(dialog, "now", "now");
        apptesting::click(dialog, "newPasswordSaveButton");
        apptesting::click(dialog, "doneButton");
    });
    document.walletHasBeenOpened();
    EXPECT_FALSE(document.walletFile().isNoPasswordWallet());
}

} // namespace
