/*
 * Drives the password reset dialog and the password prompt that leads to it, with scripts standing
 * in for the user. The fixture makes a wallet with a reset card, keeps the card's keys and opens
 * the file in a document without giving its password. Each test queues its dialog scripts and
 * expected alerts before the call that opens the dialog, since that call returns only when the
 * dialogs are done. What the user would have read is then checked from the recorded alerts, and
 * the outcome from the return value and the wallet itself.
 */
#include "AppTestSupport.h"

#include "app/EnterPasswordController.h"
#include "app/PasswordResetViewController.h"
#include "app/WalletDocument.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/CardObject.h"
#include "walletmodel/WalletDatabaseFile.h"
#include "walletmodel/WalletSecurity.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTemporaryDir>

namespace {

class PasswordResetViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Application state is shared by the tests in a process, so it is reset before each test
        // as well as after it.
        resetApplicationState();
        path = dir.filePath("Forgotten.wlt");
    }
    void TearDown() override
    {
        // A test may have closed the wallet itself, as the one that sets a new password does.
        if (document.walletFile().isOpen())
            document.walletFile().close();
        resetApplicationState();
    }
    // A wallet with a reset card (kept at "the desk drawer") whose keys are handed out; open,
    // still locked.
    void openWalletWithCard(int retryCount = 0)
    {
        ASSERT_TRUE(makeWallet(path, "forgotten"));
        {
            // This wallet object lives in its own block and is closed before the document opens
            // the same path.
            WalletDatabaseFile wallet;
            ASSERT_TRUE(wallet.open(path, QString()));
            ASSERT_TRUE(wallet.providePassword("forgotten"));
            ASSERT_TRUE(wallet.loadCategories());
            const uint64_t category = addCategory(wallet, "Keys");
            const std::shared_ptr<CardObject> card = wallet.createEmergencyResetCardWithCategory(
                wallet.categoryWithID(category), "1/2/26", "the desk drawer", "instructions");
            ASSERT_TRUE(card);
            keys = QStringList{card->key0(), card->key1(), card->key2(), card->key3()};
            // With the default of 0 the lock settings stay as the new wallet has them.
            if (retryCount) {
                wallet.security()->setLockWallet(true);
                wallet.security()->setRetryCount(retryCount);
            }
            wallet.close();
        }
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        document.setFileURL(QUrl::fromLocalFile(path));
    }
    // The fields are numbered from 1 and the list from 0, so keys[0] goes to key1Field and keys[3]
    // to key4Field. A list that is too short leaves the remaining fields with empty text.
    static void typeKeys(QDialog& dialog, const QStringList& keys)
    {
        for (int index = 0; index < 4; ++index)
            apptesting::typeInto(dialog, QString("key%1Field").arg(index + 1), keys.value(index));
    }

    apptesting::ScriptedSeams seams;
    QTemporaryDir dir;
    QString path;
    QStringList keys;
    // Must be declared before the document, which is built from services.shell(); members are
    // constructed in the order of declaration and destroyed in reverse.
    RecordingServices services;
    WalletDocument document{services.shell()};
};

TEST_F(PasswordResetViewTest, BlankKeysAreNotCountedAndWrongOnesLockTheWallet)
{
    // Two wrong attempts are allowed. The blank one comes first: if it were counted, the first
    // wrong set of keys would already lock the wallet and the second alert would not match.
    openWalletWithCard(2);
    seams.modal.expect([&](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), "Password Reset");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("paperCopyField")->text(), "the desk drawer");
        EXPECT_TRUE(apptesting::grabToPng(dialog, "password-reset-view"));
        typeKeys(dialog, {keys[0], keys[1], "", keys[3]});
        apptesting::click(dialog, "resetButton");
        typeKeys(dialog, {"a", "b", "c", "d"});
        apptesting::click(dialog, "resetButton");
        // After the first wrong set the dialog stays open, so the same keys can be sent again as
        // the second attempt.
        EXPECT_TRUE(dialog.isVisible());
        apptesting::click(dialog, "resetButton");
    });
    seams.alerts.expect("Keys Must Not Be Blank");
    seams.alerts.expect("Invalid key information.");
    seams.alerts.expect("Too Many Attempts");
    EXPECT_FALSE(PasswordResetViewController::showPasswordResetView(document));
    EXPECT_EQ(seams.alerts.shown()[0].informativeText, "Make sure you enter the key information for every key.");
    EXPECT_EQ(seams.alerts.shown()[2].informativeText,
              "You have exceeded the maximum number of password reset attempts allowed. This wallet will now be "
              "locked to prevent further password reset attempts.");
    EXPECT_TRUE(document.walletFile().security()->isWalletLocked());
}

TEST_F(PasswordResetViewTest, TheRightKeysLeadToANewPassword)
{
    openWalletWithCard();
    seams.modal.expect([&](QDialog& dialog) {
        typeKeys(dialog, keys);
        apptesting::click(dialog, "resetButton");
    });
    // The second script is for the dialog that follows once the keys are accepted, where the new
    // password is typed twice.
    seams.modal.expect([](QDialog& manager) {
        EXPECT_EQ(manager.objectName(), "securityManagerWindow");
        apptesting::typeInto(manager, "newPasswordField", "remembered");
        apptesting::typeInto(manager, "newConfirmField", "remembered");
        apptesting::click(manager, "newPasswordSaveButton");
    });
    EXPECT_TRUE(PasswordResetViewController::showPasswordResetView(document));
    document.walletFile().close();
    // A fresh wallet object reads the file again, so the new password is shown to be stored and
    // not just held by the document.
    WalletDatabaseFile wallet;
    ASSERT_TRUE(wallet.open(path, QString()));
    EXPECT_TRUE(wallet.providePassword("remembered"));
    wallet.close();
}

TEST_F(PasswordResetViewTest, ForgotPasswordOpensTheViewOrSaysHowLongTheLockLasts)
{
    openWalletWithCard();
    WalletSecurity& security = *document.walletFile().security();
    security.setLockWallet(true);
    security.setLockDuration(1);
    security.lockWalletNow();
    // The lock time is read back so that the clock can be set relative to it.
    const int64_t lockTime = security.lockTime();
    struct Case {
        int64_t now;
        QString text;
    };
    // The lock lasts one minute and the rest is rounded up. At 30 seconds after the lock, 30
    // seconds are left, told as "another minute"; with the clock 90 seconds before it, 60 + 90 =
    // 150 seconds are left, told as 3 minutes.
    const Case cases[] = {
        {lockTime + 30, "This wallet is currently locked. Access to protected data is not allowed for another "
                        "minute.\n\nPlease try again later."},
        {lockTime - 90, "This wallet is currently locked. Access to protected data is not allowed for another 3 "
                        "minutes.\n\nPlease try again later."},
    };
    for (const Case& c : cases) {
        seams.clock.set(c.now);
        seams.alerts.expect("The Wallet 'Forgotten.wlt' Is Locked");
        seams.modal.expect([](QDialog& prompt) {
            EXPECT_TRUE(prompt.findChild<QWidget*>("forgotPasswordButton")->isVisibleTo(&prompt));
            apptesting::click(prompt, "forgotPasswordButton");
            apptesting::click(prompt, "cancelButton");
        });
        EXPECT_FALSE(EnterPasswordController::shared().promptForPassword(document));
        // The alerts of both rounds collect in one list, so the last entry is the one for this
        // case.
        EXPECT_EQ(seams.alerts.shown().last().informativeText, c.text);
    }
    security.unlockWallet();
    seams.modal.expect([](QDialog& prompt) {
        apptesting::click(prompt, "forgotPasswordButton");
        apptesting::click(prompt, "cancelButton");
    });
    // With the lock lifted, the same button brings up the reset dialog instead of an alert, so a
    // second script is queued behind the prompt's.
    seams.modal.expect([](QDialog& view) {
        EXPECT_EQ(view.objectName(), "passwordResetWindow");
        apptesting::click(view, "cancelButton");
    });
    EXPECT_FALSE(EnterPasswordController::shared().promptForPassword(document));
}

TEST_F(PasswordResetViewTest, WithoutAResetCardThereIsNoForgotPasswordControl)
{
    ASSERT_TRUE(makeWallet(path, "pw"));
    ASSERT_TRUE(document.walletFile().open(path, QString()));
    document.setFileURL(QUrl::fromLocalFile(path));
    seams.modal.expect([](QDialog& prompt) {
        // isVisibleTo tells whether the button would show with the prompt, whatever the state of
        // the prompt's own window.
        EXPECT_FALSE(prompt.findChild<QWidget*>("forgotPasswordButton")->isVisibleTo(&prompt));
        apptesting::click(prompt, "cancelButton");
    });
    EXPECT_FALSE(EnterPasswordController::shared().promptForPassword(document));
}

} // namespace
