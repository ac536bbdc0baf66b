/*
 * Runs the password prompt as a real modal dialog against wallet files made in a scratch folder.
 * Each test creates a wallet, opens it still locked in the document, queues a step for the dialog
 * and then calls promptForPassword(), which runs that step before it returns. The result tells
 * whether the wallet was unlocked, and the tests compare it with the texts shown, the password
 * cache or the reread file. The cache is shared by the whole program, so application state is
 * reset around each test.
 */
#include "AppTestSupport.h"
#include "base/testing/ScratchFolder.h"

#include "app/AppController.h"
#include "app/EnterPasswordController.h"
#include "app/WalletDocument.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Gives the error shown in the prompt, or a null string if the label is hidden or not found. A
// null QString also equals "", so callers can compare with either. isVisibleTo() leaves out
// whether the dialog itself is on the screen.
QString errorText(QDialog& dialog)
{
    auto* label = dialog.findChild<QLabel*>("errorLabel");
    return label && label->isVisibleTo(&dialog) ? label->text() : QString();
}

class PasswordPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetApplicationState();
        path = dir.filePath("locked.wlt");
        url = QUrl::fromLocalFile(path);
    }
    void TearDown() override
    {
        // Closed here because the scratch folder is removed only after TearDown, when the members
        // are destroyed.
        document.walletFile().close();
        resetApplicationState();
    }
    // Opens the wallet file in the document as its opening does before it asks.
    void openFile()
    {
        // No password is given, so the file is open but locked, which is the state the prompt
        // expects.
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        document.setFileURL(url);
    }

    // Members are built in this order and destroyed in reverse: the document needs services for
    // its shell, and the seams must outlast both.
    apptesting::ScriptedSeams seams;
    ScratchFolder dir;
    QString path;
    QUrl url;
    RecordingServices services;
    WalletDocument document{services.shell()};
};

TEST_F(PasswordPromptTest, WrongPasswordsCountTowardTheLockOut)
{
    ASSERT_TRUE(makeWallet(path, "right"));
    {
        WalletDatabaseFile wallet;
        ASSERT_TRUE(wallet.open(path, QString()));
        ASSERT_TRUE(wallet.providePassword("right"));
        // The lock-out belongs to the wallet's own settings, so it is set with the wallet unlocked
        // and is in the file once it is closed.
        wallet.security()->setLockWallet(true);
        wallet.security()->setRetryCount(3);
        wallet.close();
    }
    openFile();
    QStringList errors;
    seams.modal.expect([&](QDialog& dialog) {
        // All three tries go to one dialog, as a wrong password does not end it. The third reaches
        // the limit of 3 and brings up the alert queued below.
        for (int attempt = 0; attempt < 3; ++attempt) {
            apptesting::typeInto(dialog, "passwordField", QString("wrong%1").arg(attempt));
            apptesting::click(dialog, "okButton");
            errors << errorText(dialog);
        }
    });
    seams.alerts.expect("Too Many Attempts");
    EXPECT_FALSE(EnterPasswordController::shared().promptForPassword(document));
    // Only the first two errors are compared, because the third try ends in the alert.
    EXPECT_EQ(errors.mid(0, 2), QStringList({"This is not the correct password. Please try again.",
                                             "This is not the correct password. Please try again."}));
    EXPECT_EQ(seams.alerts.shown().first().informativeText,
              "You have exceeded the maximum number of password attempts allowed. This wallet will now be locked to "
              "prevent further password attempts.");
    EXPECT_NE(seams.alerts.shown().first().parentWindow, nullptr) << "a sheet of the prompt";
    // A failed prompt must leave no password in the cache.
    EXPECT_TRUE(PassCache::appCache().passwordForWallet(url).isNull());
    document.walletFile().close();
    // Reads the file afresh to show that the lock time was saved and not just held in memory.
    WalletDatabaseFile reread;
    ASSERT_TRUE(reread.open(path, QString()));
    EXPECT_GT(reread.security()->lockTime(), 0);
    reread.close();
}

TEST_F(PasswordPromptTest, AnEmptyPasswordIsRefusedAndTheRightOneUnlocks)
{
    ASSERT_TRUE(makeWallet(path, "right"));
    openFile();
    QString emptyError;
    QString afterTyping;
    seams.modal.expect([&](QDialog& dialog) {
        // The refusal keeps the dialog open, so the same step can go on typing.
        apptesting::click(dialog, "okButton");
        emptyError = errorText(dialog);
        // A single character is enough to clear the error, before OK is pressed again.
        apptesting::typeInto(dialog, "passwordField", "r");
        afterTyping = errorText(dialog);
        // typeInto() replaces the "r" typed before; added to it, the text would be "rright" and be
        // refused.
        apptesting::typeInto(dialog, "passwordField", "right");
        apptesting::click(dialog, "okButton");
    });
    EXPECT_TRUE(EnterPasswordController::shared().promptForPassword(document));
    EXPECT_EQ(emptyError, "Password cannot be empty.");
    EXPECT_EQ(afterTyping, "");
    EXPECT_EQ(PassCache::appCache().passwordForWallet(url), "right");
}

TEST_F(PasswordPromptTest, WithoutAHintThereIsNoToggle)
{
    ASSERT_TRUE(makeWallet(path, "right"));
    openFile();
    seams.modal.expect([&](QDialog& dialog) {
        auto* toggle = dialog.findChild<QPushButton*>("toggleHintButton");
        ASSERT_NE(toggle, nullptr);
        // The button exists in every case and is only hidden when the wallet has no hint.
        EXPECT_FALSE(toggle->isVisibleTo(&dialog));
        apptesting::click(dialog, "cancelButton");
    });
    EXPECT_FALSE(EnterPasswordController::shared().promptForPassword(document));
}

TEST_F(PasswordPromptTest, TheHintTogglesAndMovesTheButtons)
{
    ASSERT_TRUE(makeWallet(path, "right", "Type the word right"));
    openFile();
    seams.modal.expect([&](QDialog& dialog) {
        auto* toggle = dialog.findChild<QPushButton*>("toggleHintButton");
        auto* hint = dialog.findChild<QLabel*>("hintLabel");
        auto* ok = dialog.findChild<QPushButton*>("okButton");
        ASSERT_TRUE(toggle && hint && ok);
        EXPECT_TRUE(toggle->isVisibleTo(&dialog));
        EXPECT_EQ(toggle->text(), "Show Hint");
        EXPECT_FALSE(hint->isVisibleTo(&dialog));
        // Positions before the hint is shown, for comparing both the opened and the closed state.
        const int okY = ok->y();
        const int height = dialog.height();
        QString shot;
        EXPECT_TRUE(apptesting::grabToPng(dialog, "password-prompt", &shot)) << shot.toStdString();
        apptesting::click(dialog, "toggleHintButton");
        EXPECT_EQ(toggle->text(), "Hide Hint");
        EXPECT_TRUE(hint->isVisibleTo(&dialog));
        EXPECT_EQ(hint->text(), "Type the word right");
        EXPECT_GT(ok->y(), okY);
        // The dialog must grow by exactly as much as the button moves: if OK goes down by 30, the
        // height rises by 30, so the space below it stays the same.
        EXPECT_EQ(dialog.height() - height, ok->y() - okY);
        EXPECT_TRUE(apptesting::grabToPng(dialog, "password-prompt-hint"));
        apptesting::click(dialog, "toggleHintButton");
        EXPECT_EQ(toggle->text(), "Show Hint");
        EXPECT_FALSE(hint->isVisibleTo(&dialog));
        // Hiding the hint must restore the exact start values, or the dialog would creep with each
        // toggle.
        EXPECT_EQ(ok->y(), okY);
        EXPECT_EQ(dialog.height(), height);
        apptesting::click(dialog, "cancelButton");
    });
    EXPECT_FALSE(EnterPasswordController::shared().promptForPassword(document));
}

} // namespace
