/*
 * Tests how wallet passwords are stored in the keyring behind a biometric check and how the
 * password prompt uses them. The first fixture supplies only a path, which serves as the account
 * name of the stored item. The second builds on it with a real wallet, an open document and
 * scripted alerts and dialogs, then runs EnterPasswordController. A TestBiometricPolicy in scope
 * makes the check available, records the reasons shown and can deny it. Tests on the first fixture
 * must delete what they store, as it has no TearDown of its own.
 */
#include "KeyringTestSupport.h"

#include "AppTestSupport.h"
#include "app/EnterPasswordController.h"
#include "app/PasswordBioAuthController.h"
#include "app/WalletDocument.h"
#include "appkit/Keychain.h"
#include "appkit/PassCache.h"
#include "appkit/testing/AppTestKit.h"

#include <QTemporaryDir>

namespace {

// Must match the service name the controller stores under, since the tests also look at the
// keyring without going through the controller.
constexpr const char* kTouchIdService = "WalletFileDataStore";

class TouchIdStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_KEYRING();
        // Just a name here: the store tests never create this file.
        path = dir.filePath("Home.wlt");
    }
    QTemporaryDir dir;
    QString path;
};

TEST_F(TouchIdStoreTest, WithoutABiometricDeviceNothingIsStoredAndNothingFails)
{
    // No TestBiometricPolicy is installed in this test, so the check counts as unavailable.
    PasswordBioAuthController store;
    ErrorObject error;
    EXPECT_FALSE(store.isBioAuthAvailable());
    EXPECT_FALSE(store.canBioAuthBeUsedWithError(&error));
    EXPECT_EQ(error.localizedDescription(), "Touch ID is not available on this computer.");

    // Cleared because the call above filled it, and the checks below expect code 0.
    error = ErrorObject();
    // Without a device, adding reports success but stores nothing; the two lookups below prove it.
    EXPECT_TRUE(store.addCredentialsWithPassword("secret", path, &error));
    EXPECT_EQ(error.code(), 0);
    EXPECT_TRUE(secretToolLookup(kTouchIdService, path).isEmpty());
    EXPECT_EQ(
        Keychain::exists({kTouchIdService, path, PasswordBioAuthController::KestrinSharedStorageAppGroupID}).status,
        Keychain::statusItemNotFound);
    EXPECT_FALSE(store.isCredentialsSavedWithWalletPath(path));
    EXPECT_TRUE(store.readCredentialsWithWalletPath(path, &error).isNull());
    EXPECT_EQ(error.code(), 0);
    EXPECT_TRUE(store.deleteCredentialsWithWalletPath(path, &error));
    EXPECT_EQ(error.code(), 0);
}

TEST_F(TouchIdStoreTest, APasswordIsStoredUnderTheWalletsFullPath)
{
    TestBiometricPolicy policy;
    PasswordBioAuthController store;
    ASSERT_TRUE(store.isBioAuthAvailable());
    // Same file name in another folder: only the full path can keep the two items apart.
    const QString other = dir.filePath("sub/Home.wlt");
    ErrorObject error;
    ASSERT_TRUE(store.addCredentialsWithPassword("pässword", path, &error))
        << error.localizedDescription().toStdString();
    ASSERT_TRUE(store.addCredentialsWithPassword("other", other, &error)) << error.localizedDescription().toStdString();

    // The stored bytes are UTF-8, so the "ä" takes two of them and the item holds 9 bytes for 8
    // characters.
    EXPECT_EQ(secretToolLookup(kTouchIdService, path), QString("pässword").toUtf8());
    EXPECT_EQ(secretToolLookup(kTouchIdService, other), "other");
    EXPECT_EQ(store.readCredentialsWithWalletPath(path, &error), "pässword");
    EXPECT_EQ(store.readCredentialsWithWalletPath(other, &error), "other");
    // The two prompts name the same file.
    EXPECT_EQ(policy.reasons, QStringList({"Unlock \"Home.wlt\"", "Unlock \"Home.wlt\""}));

    // A second add for the same path is refused; it does not overwrite the first password.
    EXPECT_FALSE(store.addCredentialsWithPassword("again", path, &error));
    EXPECT_EQ(error.domain(), "NSOSStatusErrorDomain");
    EXPECT_EQ(error.code(), -25299);

    ASSERT_TRUE(store.deleteCredentialsWithWalletPath(path, &error));
    EXPECT_FALSE(store.isCredentialsSavedWithWalletPath(path));
    EXPECT_TRUE(store.isCredentialsSavedWithWalletPath(other));
    // With a device present, a missing item is an error with a code, unlike the quiet null of the
    // test without a device.
    EXPECT_TRUE(store.readCredentialsWithWalletPath(path, &error).isNull());
    EXPECT_EQ(error.code(), -25300);
    EXPECT_FALSE(store.deleteCredentialsWithWalletPath(path, &error));
    EXPECT_EQ(error.code(), -25300);
    // The other item is still stored and has to go by hand.
    store.deleteCredentialsWithWalletPath(other, nullptr);
}

TEST_F(TouchIdStoreTest, TheExistenceTestNeverRunsTheCheck)
{
    TestBiometricPolicy policy;
    PasswordBioAuthController store;
    ASSERT_TRUE(store.addCredentialsWithPassword("secret", path, nullptr));
    EXPECT_TRUE(store.isCredentialsSavedWithWalletPath(path));
    // Each prompt would have left a reason here, so an empty list shows that asking for existence
    // prompts nobody.
    EXPECT_TRUE(policy.reasons.isEmpty());
    store.deleteCredentialsWithWalletPath(path, nullptr);
}

TEST_F(TouchIdStoreTest, ADeniedCheckOrMalformedDataFailsTheRead)
{
    TestBiometricPolicy policy;
    PasswordBioAuthController store;
    ASSERT_TRUE(store.addCredentialsWithPassword("secret", path, nullptr));
    // Denied only after the add, so the refusal falls on the read.
    policy.deny = true;
    ErrorObject error;
    EXPECT_TRUE(store.readCredentialsWithWalletPath(path, &error).isNull());
    EXPECT_EQ(error.code(), -128);
    // Frees the address for the malformed item added below, while the policy still denies the
    // check.
    store.deleteCredentialsWithWalletPath(path, nullptr);

    policy.deny = false;
    const Keychain::Address address{kTouchIdService, path, PasswordBioAuthController::KestrinSharedStorageAppGroupID};
    // These two bytes are never valid UTF-8. They go in through Keychain because the controller
    // takes its password as a QString.
    ASSERT_TRUE(Keychain::add(address, QByteArray("\xff\xfe", 2), "broken").ok());
    EXPECT_TRUE(store.readCredentialsWithWalletPath(path, &error).isNull());
    EXPECT_EQ(error.code(), -67671);
    Keychain::remove(address);
}

class TouchIdPromptTest : public TouchIdStoreTest {
protected:
    void SetUp() override
    {
        TouchIdStoreTest::SetUp();
        // A skip in the base SetUp returns only from that function, so it has to be asked for here
        // before the wallet is made.
        if (IsSkipped())
            return;
        resetApplicationState();
        ASSERT_TRUE(makeWallet(path, "right"));
        // Opened with a null password: unlocking is left to promptForPassword.
        ASSERT_TRUE(document.walletFile().open(path, QString()));
        document.setFileURL(QUrl::fromLocalFile(path));
    }
    void TearDown() override
    {
        // The wallet is closed before the shared application state is reset. The delete ignores
        // its result, as a test may have left no item.
        document.walletFile().close();
        PasswordBioAuthController().deleteCredentialsWithWalletPath(path, nullptr);
        resetApplicationState();
    }
    apptesting::ScriptedSeams seams;
    TestBiometricPolicy policy;
    // Declared before the document, which is built on its shell; members are destroyed in reverse
    // order, so the document goes first.
    RecordingServices services;
    WalletDocument document{services.shell()};
};

TEST_F(TouchIdPromptTest, ARightStoredPasswordUnlocksWithoutTheWindow)
{
    ASSERT_TRUE(PasswordBioAuthController().addCredentialsWithPassword("right", path, nullptr));
    // No dialog or alert is scripted: the stored password alone has to unlock the wallet and reach
    // the cache.
    EXPECT_TRUE(EnterPasswordController::shared().promptForPassword(document));
    EXPECT_EQ(PassCache::appCache().passwordForWallet(document.fileURL()), "right");
}

TEST_F(TouchIdPromptTest, AWrongStoredPasswordIsDeletedAndThePromptFollows)
{
    // The wallet was made with "right", so this stored password cannot open it.
    ASSERT_TRUE(PasswordBioAuthController().addCredentialsWithPassword("stale", path, nullptr));
    seams.alerts.expect("Invalid credentials saved in keychain.");
    // Scripted in advance, because promptForPassword runs the dialog itself and returns only after
    // it is answered.
    seams.modal.expect([](QDialog& dialog) {
        apptesting::typeInto(dialog, "passwordField", "right");
        apptesting::click(dialog, "okButton");
    });
    EXPECT_TRUE(EnterPasswordController::shared().promptForPassword(document));
    EXPECT_EQ(
        seams.alerts.shown().first().informativeText,
        "Entry in keychain deleted. Please use your password, and re-enable Touch ID for your wallet if desired.");
    EXPECT_FALSE(PasswordBioAuthController().isCredentialsSavedWithWalletPath(path));
}

TEST_F(TouchIdPromptTest, ADeniedCheckLeadsToTheTypedPrompt)
{
    ASSERT_TRUE(PasswordBioAuthController().addCredentialsWithPassword("right", path, nullptr));
    policy.deny = true;
    seams.modal.expect([](QDialog& dialog) {
        apptesting::typeInto(dialog, "passwordField", "right");
        apptesting::click(dialog, "okButton");
    });
    EXPECT_TRUE(EnterPasswordController::shared().promptForPassword(document));
    // Shows that the typed dialog really ran, and the wallet was not unlocked from the stored
    // password.
    EXPECT_TRUE(seams.modal.allRun());
    // Only the check failed: the item stays.
    EXPECT_TRUE(PasswordBioAuthController().isCredentialsSavedWithWalletPath(path));
}

} // namespace
