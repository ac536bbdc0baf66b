/*
 * Works the security manager's dialogs and the new-wallet panel with a scripted sensor and a
 * running keyring, to see when a wallet's password is stored and when its item goes away. The
 * scripts for the dialogs are queued first, then the call that shows them runs, and the keyring is
 * read last. Items are kept under the wallet's path and outlive the process, so they are deleted
 * at the end of a test.
 */
#include "KeyringTestSupport.h"

#include "AppTestSupport.h"
#include "SecurityManagerTestSupport.h"
#include "ShellTest.h"
#include "app/AppController.h"
#include "app/PasswordBioAuthController.h"
#include "app/SecurityManagerController.h"
#include "app/WalletDocument.h"
#include "app/WalletDocumentController.h"
#include "appkit/FolderUtilities.h"
#include "appkit/PassCache.h"
#include "appkit/UserPreferences.h"
#include "appkit/testing/AppTestKit.h"
#include "walletmodel/WalletDatabaseFile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

namespace {

class SecurityManagerTouchIdTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_KEYRING();
        resetApplicationState();
        path = dir.filePath("Touched.wlt");
        ASSERT_TRUE(makeWallet(path, "old"));
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        ASSERT_TRUE(document.walletFile().providePassword("old"));
        document.setFileURL(QUrl::fromLocalFile(path));
        // The first test's switch stores this cached password without asking for it. The cache is
        // keyed by the document's URL, so the URL has to be set first.
        PassCache::appCache().addPassword("old", document.fileURL());
    }
    void TearDown() override
    {
        store.deleteCredentialsWithWalletPath(path, nullptr);
        // TearDown also runs after a skipped or failed SetUp, when no wallet may be open.
        if (document.walletFile().isOpen())
            document.walletFile().close();
        resetApplicationState();
    }
    QTemporaryDir dir;
    QString path;
    // Installs itself when built and uninstalls itself when destroyed, so it answers the biometric
    // checks for the length of one test.
    TestBiometricPolicy policy;
    PasswordBioAuthController store;
    apptesting::ScriptedSeams seams;
    RecordingServices services;
    // Declared after the services because its initializer uses them; members are destroyed in
    // reverse order, so it also goes before them.
    WalletDocument document{services.shell()};
};

TEST_F(SecurityManagerTouchIdTest, TheSwitchStoresTheCachedPasswordAndWarns)
{
    // Two dialogs are expected, the manager and then the warning, and their scripts are queued in
    // that order.
    seams.modal.expect([](QDialog& dialog) {
        apptesting::click(dialog, "touchIDButton");
        EXPECT_EQ(currentPageName(dialog), "touchIDPage");
        EXPECT_EQ(dialog.findChild<QLabel*>("touchIDStatusLabel")->text(), "Touch ID is not enabled for this wallet");
        dialog.findChild<QCheckBox*>("touchIDSwitch")->click();
        EXPECT_EQ(dialog.findChild<QLabel*>("touchIDStatusLabel")->text(), "Touch ID is enabled for this wallet");
        apptesting::click(dialog, "touchIDDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    seams.modal.expect([](QDialog& warning) {
        EXPECT_EQ(warning.objectName(), "biometricWarningWindow");
        EXPECT_EQ(warning.findChild<QLabel*>("warningLabel")->text(),
                  "Touch ID is now used to unlock this wallet. If your fingerprints change, unlock it with its "
                  "password and switch Touch ID on again.");
        apptesting::click(warning, "okButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    // No password was typed in the dialog, so the "old" found here can only have come from the
    // cache.
    EXPECT_EQ(secretToolLookup("WalletFileDataStore", path), "old");
}

TEST_F(SecurityManagerTouchIdTest, AChangedPasswordEndsOnTheTouchIDPageWithTheItemGone)
{
    // Puts the item in place directly, as if Touch ID had been switched on earlier.
    ASSERT_TRUE(store.addCredentialsWithPassword("old", path, nullptr));
    seams.modal.expect([](QDialog& dialog) {
        // The stored password stands in for the current one.
        apptesting::click(dialog, "changePasswordButton");
        EXPECT_EQ(currentPageName(dialog), "newPasswordPage");
        apptesting::typeInto(dialog, "newPasswordField", "n3w");
        apptesting::typeInto(dialog, "newConfirmField", "n3w");
        apptesting::click(dialog, "newPasswordSaveButton");
        EXPECT_EQ(currentPageName(dialog), "touchIDPage");
        // The stored "old" no longer opens the wallet, so its item is dropped and the switch is
        // off. The new password is stored only if the user switches it on again.
        EXPECT_FALSE(dialog.findChild<QCheckBox*>("touchIDSwitch")->isChecked());
        apptesting::click(dialog, "touchIDDoneButton");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    // One check, for reading the stored password in place of a typed one. A second prompt, or none
    // at all, would fail here.
    EXPECT_EQ(policy.reasons, QStringList({"Unlock \"Touched.wlt\""}));
    EXPECT_FALSE(store.isCredentialsSavedWithWalletPath(path));
}

TEST_F(SecurityManagerTouchIdTest, RemovingThePasswordRemovesTheItem)
{
    ASSERT_TRUE(store.addCredentialsWithPassword("old", path, nullptr));
    seams.modal.expect([](QDialog& dialog) {
        apptesting::click(dialog, "changePasswordButton");
        dialog.findChild<QCheckBox*>("newNoPasswordBox")->click();
        apptesting::click(dialog, "newPasswordSaveButton");
        // Without a password there is nothing for Touch ID to store, so saving leads back to the
        // main page and not to the Touch ID page as after a change.
        EXPECT_EQ(currentPageName(dialog), "mainPage");
        apptesting::click(dialog, "doneButton");
    });
    EXPECT_TRUE(SecurityManagerController::showSecurityManagerWindow(document));
    EXPECT_TRUE(document.walletFile().isNoPasswordWallet());
    EXPECT_FALSE(store.isCredentialsSavedWithWalletPath(path));
    EXPECT_TRUE(secretToolLookup("WalletFileDataStore", path).isEmpty());
}

} // namespace

namespace {

class NewWalletTouchIdTest : public ShellTest {};

TEST_F(NewWalletTouchIdTest, ANewWalletsPasswordIsStoredWhenTouchIDIsChosen)
{
    SKIP_WITHOUT_KEYRING();
    // In place before newDocument is called, so that the new-wallet panel meets a system with a
    // sensor.
    TestBiometricPolicy policy;
    QDir().mkpath(FolderUtilities::DocumentsFolder());
    const QString path = QDir(FolderUtilities::DocumentsFolder()).filePath("Touch Wallet.wlt");
    QFile::remove(path);
    seams.panels.answer(path, [](const FilePanel& panel) {
        // An ASSERT inside a lambda leaves only the lambda, so the test body still goes on to its
        // own checks.
        ASSERT_TRUE(panel.accessoryView);
        apptesting::typeInto(*panel.accessoryView, "newPasswordField", "first");
        apptesting::typeInto(*panel.accessoryView, "confirmPasswordField", "first");
        auto* touchID = panel.accessoryView->findChild<QCheckBox*>("touchIDButton");
        // Asks whether the box would show if the accessory view did. Plain isVisible would be
        // false whenever the view itself is not on screen.
        ASSERT_TRUE(touchID && touchID->isVisibleTo(panel.accessoryView));
        touchID->click();
    });
    seams.modal.expect([](QDialog& warning) {
        EXPECT_EQ(warning.objectName(), "biometricWarningWindow");
        apptesting::click(warning, "okButton");
    });
    app->documentController().newDocument(nullptr);
    // The warning may come up after newDocument has returned, so the keyring is read only once its
    // script has run.
    ASSERT_TRUE(apptesting::waitUntil([&] { return seams.modal.allRun(); }, 5000));
    EXPECT_EQ(secretToolLookup("WalletFileDataStore", path), "first");
    // This fixture has no TearDown that knows the path, so the test deletes the item itself, then
    // closes the shell before removing the wallet's file.
    PasswordBioAuthController().deleteCredentialsWithWalletPath(path, nullptr);
    closeShell();
    QFile::remove(path);
}

} // namespace
