/*
 * Checks how a cloud drive's refresh token gets through saving, loading and syncing. The fixture
 * gives each test a wallet and a computer, and a fake service stands in for the cloud. Each test
 * passes a target through savedAndLoaded, which writes it to the settings and reads it back as a
 * new object, and runs syncAs on the target's location. To make the keyring fail, a test swaps one
 * of the two sealing functions, which are shared by the whole process, and puts the default back
 * before the sync.
 */
#include "app/tests/keyring/KeyringTestSupport.h"
#include "base/UserDefaults.h"
#include "base/testing/PrivateHome.h"
#include "base/testing/ScratchFolder.h"
#include "sync/driver/SyncDeviceId.h"
#include "sync/setup/SyncSetup.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/clouddrive/CloudWalletView.h"
#include "synclocations/clouddrive/app/TokenSealing.h"
#include "synclocations/clouddrive/tests/support/CloudDriveRun.h"
#include "synclocations/clouddrive/tests/support/FakeCloudDrive.h"
#include "synclocations/drivetable/CloudDrives.h"

#include <QDataStream>
#include <QIODevice>
#include <QSettings>
#include <gtest/gtest.h>

#include <filesystem>

using namespace clouddrivetesting;

namespace {

const PrivateHome g_home;

// Whether any file under the folder holds the text (as UTF-8 or as an archive's UTF-16).
bool anyFileHolds(const std::filesystem::path& folder, const QString& text)
{
    // QDataStream writes a QString as a four-byte length followed by big-endian UTF-16. For "ab"
    // that is 00 00 00 04 00 61 00 62, and dropping the first four bytes leaves just the text to
    // search for.
    QByteArray wide;
    {
        // The inner scope ends the stream before the array it writes into is reassigned.
        QDataStream out(&wide, QIODevice::WriteOnly);
        out << text;
    }
    wide = wide.mid(4);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (!entry.is_regular_file())
            continue;
        const QByteArray bytes = QByteArray::fromStdString(readBytes(entry.path().wstring()));
        // An empty text is contained in everything, so the search only means something for a token
        // that is not empty.
        if (bytes.contains(text.toUtf8()) || bytes.contains(wide))
            return true;
    }
    return false;
}

// Gives back a new target built from the stored settings, not the one passed in. The result is
// null unless exactly one link comes back and its target is a cloud drive.
std::shared_ptr<CloudDriveTarget> savedAndLoaded(const std::shared_ptr<CloudDriveTarget>& target,
                                                 const QString& walletPath)
{
    Sync::TargetClassTable classes;
    addCloudDriveTargetClasses(classes);
    SyncSetup setup{classes};
    setup.targetLinksArray().push_back(
        std::make_shared<TargetLinks>(TargetLinks{target, {WalletDirection{0, walletPath}}}));
    setup.save();
    // Pending settings go to disk here, so that a later search through the files sees them.
    cpplib::openUserDefaults()->sync();
    SyncSetup loaded{classes};
    loaded.load();
    if (loaded.targetLinksArray().size() != 1)
        return nullptr;
    return std::dynamic_pointer_cast<CloudDriveTarget>(loaded.targetLinksArray().front()->target);
}

class CloudDriveSyncTokens : public ::testing::Test {
protected:
    void SetUp() override
    {
        Sync::setSyncDeviceId(0);
        Sync::CloudWalletView::setNewContainerIterationsForTesting(1000);
        computer.walletPath = scratch.file("Home.wlt");
        computer.syncDataFolderName = L"Drive";
        synctesting::TestWallet wallet(computer.walletPath);
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
        // No answers are queued, so a question that still reaches the prompter gets an empty
        // password.
        prompter.preload(L"Home", L"secret");
    }
    // Runs even when a failed ASSERT ends the test early, so a swapped sealing function cannot
    // reach the next test.
    void TearDown() override { setTokenSealingForTesting({}); }

    ScratchFolder scratch;
    Computer computer;
    ScriptedPrompter prompter;
};

TEST_F(CloudDriveSyncTokens, ARotatedOneDriveTokenIsKeptAndStoredOnlyEncrypted)
{
    SKIP_WITHOUT_KEYRING();
    const std::unique_ptr<FakeCloudDrive> fake = makeFakeOneDrive();
    const std::shared_ptr<CloudDriveTarget> target = fake->makeTarget("stored-token");
    RunOutcome outcome = syncAs(computer, *target->syncLocation(), &prompter);
    ASSERT_EQ(outcome.state, 0u) << outcome.text();
    // The run has put the service's new token into the target itself, which is why the target is
    // read again here.
    const QString rotated = target->refreshToken();
    EXPECT_NE(rotated, "stored-token");
    EXPECT_TRUE(rotated.startsWith("refresh-")) << "a token the service handed out";

    const auto loaded = savedAndLoaded(target, QString::fromStdWString(computer.walletPath));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->refreshToken(), rotated);
    EXPECT_FALSE(loaded->encryptedToken().isEmpty());
    EXPECT_FALSE(anyFileHolds(g_home.folder().path(), rotated)) << "no plain token in the settings";
    const QByteArray archive = SyncSetup::archive({std::make_shared<TargetLinks>(TargetLinks{target, {}})});
    EXPECT_FALSE(archive.contains(rotated.toUtf8()));

    // The next run starts with the rotated token; a failed run keeps it.
    fake->stop();
    // With both servers gone the run has to fail, and that failure must not clear or replace the
    // token.
    outcome = syncAs(computer, *target->syncLocation(), &prompter);
    EXPECT_NE(outcome.state, 0u);
    EXPECT_EQ(target->refreshToken(), rotated);
}

TEST_F(CloudDriveSyncTokens, AKeyStoreThatRefusesLeavesTheStoredTokenAndTheRevokedFlagSurvives)
{
    SKIP_WITHOUT_KEYRING();
    const std::unique_ptr<FakeCloudDrive> fake = makeFakeGoogleDrive();
    const std::shared_ptr<CloudDriveTarget> target = fake->makeTarget("first-token");
    const QString path = QString::fromStdWString(computer.walletPath);
    const auto stored = savedAndLoaded(target, path);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->refreshToken(), "first-token");
    // Kept to show later that a refused encryption leaves this exact sealed text in place.
    const QString sealed = stored->encryptedToken();

    stored->setRefreshToken("second-token");
    // Only encryption is replaced; the empty string is its refusal. Decryption stays real, so the
    // load that follows can still open the old sealed token.
    setTokenSealingForTesting(
        {[](const QString&, const QString&, ErrorObject*) { return QString(); }, tokenSealing().decrypt});
    const auto reloaded = savedAndLoaded(stored, path);
    setTokenSealingForTesting({});
    ASSERT_TRUE(reloaded);
    // The save could not seal "second-token", so the earlier sealed text is stored again and opens
    // as "first-token".
    EXPECT_EQ(reloaded->encryptedToken(), sealed);
    EXPECT_EQ(reloaded->refreshToken(), "first-token") << "still logged in";

    fake->revokeNextRefresh();
    const RunOutcome outcome = syncAs(computer, *reloaded->syncLocation(), &prompter);
    EXPECT_EQ(outcome.state, 2u) << outcome.text();
    const auto afterRevoked = savedAndLoaded(reloaded, path);
    ASSERT_TRUE(afterRevoked);
    EXPECT_TRUE(afterRevoked->authorizationRevoked());
}

TEST_F(CloudDriveSyncTokens, ASyncWithoutTheTokenTheKeyringCouldNotGiveBackSaysWhy)
{
    SKIP_WITHOUT_KEYRING();
    const std::unique_ptr<FakeCloudDrive> fake = makeFakeGoogleDrive();
    const std::shared_ptr<CloudDriveTarget> target = fake->makeTarget("stored-token");
    const QString path = QString::fromStdWString(computer.walletPath);
    // Stores the token once while both sealing functions work.
    ASSERT_TRUE(savedAndLoaded(target, path));

    // The next start finds the keyring locked.
    setTokenSealingForTesting(
        {tokenSealing().encrypt, [](const QString&, const QString&, ErrorObject* error) {
             *error = ErrorObject(QStringLiteral("SecretSealing"), 1,
                                  {{ErrorObject::localizedDescriptionKey, QStringLiteral("the keyring is locked")}});
             return QString();
         }});
    // Saving still encrypts, so a sealed token is stored; the load then cannot open it and leaves
    // the plain token empty.
    const auto loaded = savedAndLoaded(target, path);
    setTokenSealingForTesting({});
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(loaded->refreshToken().isEmpty());
    // The service refuses a sign-in without its token.
    fake->revokeNextRefresh();
    const RunOutcome outcome = syncAs(computer, *loaded->syncLocation(), &prompter);
    EXPECT_NE(outcome.state, 0u);
    EXPECT_TRUE(outcome.has(L"Kestrin could not take the sign-in of "))
        << QString::fromStdWString(outcome.text()).toStdString();
    // Sealing works again by the time of the run, so the reason in the brackets must have been
    // kept from the failed load.
    EXPECT_TRUE(outcome.has(L"from the keyring (the keyring is locked). Install a keyring"))
        << QString::fromStdWString(outcome.text()).toStdString();
}

} // namespace
