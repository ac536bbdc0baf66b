/*
 * Saves, replaces and removes Dropbox credentials in the keyring, and runs a whole sign-in against
 * a fake server to see its refresh token arrive there. What the store reports is checked against
 * something outside it: secret-tool in the first test, the server's own record in the last.
 * Keyring items outlive the process, so each test works under a random account id and removes its
 * item when done.
 */
#include "KeyringTestSupport.h"

#include "appkit/Keychain.h"
#include "base/testing/EventLoopTesting.h"
#include "program/DropboxKeychainStore.h"
#include "rest/testing/FakeBrowser.h"
#include "rest/testing/FakeDropboxServer.h"
#include "synclocations/dropbox/DropboxClientsManager.h"
#include "synclocations/dropbox/DropboxFileTransfer2.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

namespace {

class DropboxKeychainStoreTest : public ::testing::Test {
protected:
    // A skip in SetUp keeps gtest from running the test body, so the tests need no check of their
    // own.
    void SetUp() override { SKIP_WITHOUT_KEYRING(); }
    QString account = "dbid:" + QUuid::createUuid().toString(QUuid::WithoutBraces);
    DropboxKeychainStore store;
};

TEST_F(DropboxKeychainStoreTest, CredentialsAreKeptUnderTheAccountIdAndReplaced)
{
    EXPECT_FALSE(store.load(account));
    DropboxCredentials credentials;
    credentials.accountId = account;
    credentials.refreshToken = "refresh-1";
    credentials.accessToken = "access-1";
    credentials.expiresAt = 1800000000;
    ASSERT_TRUE(store.save(credentials));

    // The Secret Service's own tool sees the item under the account id.
    const QJsonObject stored =
        QJsonDocument::fromJson(secretToolLookup(DropboxKeychainStore::service, account)).object();
    EXPECT_EQ(stored.value("refresh_token").toString(), "refresh-1");

    // Only the refresh token changes, yet the whole record is saved again: the access token and
    // expiry must come back as they were.
    credentials.refreshToken = "refresh-2";
    ASSERT_TRUE(store.save(credentials));
    const std::optional<DropboxCredentials> loaded = store.load(account);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->refreshToken, "refresh-2");
    EXPECT_EQ(loaded->accessToken, "access-1");
    EXPECT_EQ(loaded->expiresAt, 1800000000);

    store.remove(account);
    EXPECT_FALSE(store.load(account));
}

TEST_F(DropboxKeychainStoreTest, AFailedSaveKeepsTheCredentialsStoredBefore)
{
    DropboxCredentials credentials;
    credentials.accountId = account;
    credentials.refreshToken = "refresh-kept";
    credentials.accessToken = "access-kept";
    credentials.expiresAt = 1800000000;
    ASSERT_TRUE(store.save(credentials));

    credentials.refreshToken = "refresh-refused";
    // Set after the first save has succeeded, so that it is the replacing write that fails.
    Keychain::failNextWriteForTesting();
    EXPECT_FALSE(store.save(credentials));
    const std::optional<DropboxCredentials> loaded = store.load(account);
    ASSERT_TRUE(loaded) << "the credentials are not lost";
    EXPECT_EQ(loaded->refreshToken, "refresh-kept");
    store.remove(account);
}

} // namespace

namespace {

// The sign-in's tokens reach the keyring: the whole flow against the fake Dropbox.
class DropboxDelegate : public DropboxTransferDelegate {
public:
    void LoginCompleted(const LoginCompletedEventArgs& args) override
    {
        // The outcome is copied out because the test reads it after the callback has returned. The
        // done flag goes last, so whoever sees it set finds the other two filled in.
        result = args.result();
        uid = args.accountInfo().dropboxUid;
        done = true;
    }
    void AuthorizationCheckCompleted(const AuthorizationCheckCompletedEventArgs&) override {}
    void GetDropboxCloudWalletsCompleted(const GetDropboxCloudWalletsCompletedEventArgs&) override {}
    void DownloadWalletCompleted(const DownloadWalletCompletedEventArgs&) override {}
    void UploadWalletCompleted(const UploadWalletCompletedEventArgs&) override {}
    void DoesWalletExistCompleted(const DoesWalletExistCompletedEventArgs&) override {}
    void GetWalletRevisionCompleted(const GetWalletRevisionCompletedEventArgs&) override {}
    void authorizeFromViewController() override {}
    bool done = false;
    // Differs from the 0 the test expects, so a callback that never came cannot pass for a
    // success.
    uint32_t result = 99;
    QString uid;
};

TEST_F(DropboxKeychainStoreTest, ASignInKeepsTheRefreshTokenInTheKeyring)
{
    resttesting::FakeDropboxServer dropbox("q8nd2kr7vmx4zte", account.toStdString(), "Ann", "ann@example.com");
    resttesting::FakeBrowser browser;
    // Plays the user's consent: for the page the sign-in opens, the fake server gives the address
    // to be redirected to.
    browser.onOpen(
        [&](const resttesting::FakeBrowser& opened) { return dropbox.consentRedirectTarget(opened.openedUrl()); });
    DropboxClientsManager& manager = DropboxClientsManager::shared();
    // The manager is shared by the whole process. It is reset here and again after the sign-in, so
    // no key or endpoint carries over between tests.
    manager.resetForTesting();
    manager.setupWithAppKey("q8nd2kr7vmx4zte");
    manager.setEndpoints(DropboxEndpoints::allAt(QString::fromStdWString(dropbox.base())));

    DropboxDelegate delegate;
    // The transfer gets a store object of its own. The fixture's store finds the credentials
    // later, which shows that they live in the keyring and not in the object.
    DropboxFileTransfer2 transfer(DropboxAccountAccess{std::make_shared<DropboxKeychainStore>(), browser.opener()},
                                  &delegate);
    transfer.verifyLoginWithController();
    // Waits for the browser's visits as well as the callback, so that none is still under way when
    // the manager is reset.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return delegate.done && browser.visitsDone(); }));
    manager.resetForTesting();
    EXPECT_EQ(delegate.result, 0u);
    EXPECT_EQ(delegate.uid, account);
    const std::optional<DropboxCredentials> stored = store.load(account);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refreshToken.toStdString(), dropbox.lastRefreshToken());
    store.remove(account);
}

} // namespace
