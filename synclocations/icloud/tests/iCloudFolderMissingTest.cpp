// A saved iCloud location whose cloud-drive folder is gone: iCloud is off, and the run says so,
// naming where the folder is expected and the setting that names it, and makes nothing there. One
// whose folder now holds another account is named as such, and the other account's wallets are
// left alone.
#include "iCloudTestDrive.h"

#include "PhoneSyncSupport.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/locations/TargetClassTable.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/icloud/iCloudClient.h"
#include "synclocations/icloud/iCloudTarget.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

// Each test saves a link from home to iCloud, runs it once with everything in place, then breaks
// the folder and runs again. The second run must fail while the local wallet keeps its bytes.
class iCloudFolderMissing : public ::testing::Test {
protected:
    iCloudFolderMissing()
    {
        iCloudTarget::addClassTo(classes);
        synctesting::TestWallet wallet(home);
        wallet.addCard(L"Visa", wallet.addCategory(L"Bank"), L"1111");
    }

    // Builds a new SyncSetup and loads it, so the run works from what the test saved rather than
    // from objects still in memory.
    SyncResult syncTheSavedSetUp()
    {
        auto setup = std::make_shared<SyncSetup>(classes);
        setup->load();
        synctesting::TestSyncDelegate delegate;
        delegate.createAnswers = {true};
        return SyncMain::performSyncOnLinks(
            {}, setup->walletTargetLinks().getAll(), &delegate, setup, nullptr,
            std::make_shared<phonetest::SecretPasswords>(QStringList{QString::fromStdWString(home)}));
    }

    // The order of these members matters: home takes its path from drive, so drive must be
    // constructed first; the constructor body then makes the wallet at home.
    iCloudTestDrive drive;
    Sync::TargetClassTable classes;
    std::wstring home = drive.scratch().filePath(QStringLiteral("Home.wlt")).toStdWString();
};

using iCloudFolderOfAnotherAccount = iCloudFolderMissing;

} // namespace

TEST_F(iCloudFolderMissing, TheRunSaysTheFolderIsMissingWhereItIsExpectedAndTouchesNothingThere)
{
    {
        // The block ends this SyncSetup before the first run, which therefore depends on save()
        // having stored the link.
        SyncSetup setup{classes};
        phonetest::linkTwoWay(setup, std::make_shared<iCloudTarget>(iCloudClient::iCloudIdentity(), "iCloud"), home);
        setup.save();
    }
    // A good first run shows that the link works and puts Home.wlt into the folder, so the later
    // failure is not one of the set-up.
    ASSERT_EQ(syncTheSavedSetUp(), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    ASSERT_TRUE(QFileInfo::exists(drive.documents() + "/Home.wlt"));
    // Taken after the first run, because that run may itself write to the local wallet.
    const QByteArray local = iCloudTestDrive::readFile(QString::fromStdWString(home));

    // Just the folder goes; the setting still names its path, since drive removes the setting when
    // it is destroyed.
    ASSERT_TRUE(QDir(drive.folder()).removeRecursively());
    EXPECT_EQ(syncTheSavedSetUp(), SyncResult::Failed);
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains("There is no iCloud Drive folder at " + drive.folder() +
                             ", where the setting \"iCloudDriveFolder\" expects it, so iCloud is off."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Please make sure the path")) << log.toStdString();
    EXPECT_FALSE(QFileInfo::exists(drive.folder())) << "nothing is made where the folder was";
    EXPECT_EQ(iCloudTestDrive::readFile(QString::fromStdWString(home)), local);
}

TEST_F(iCloudFolderOfAnotherAccount, TheRunNamesTheOtherAccountAndTouchesNothingOfIt)
{
    {
        SyncSetup setup{classes};
        phonetest::linkTwoWay(setup, std::make_shared<iCloudTarget>(iCloudClient::iCloudIdentity(), "iCloud"), home);
        setup.save();
    }
    ASSERT_EQ(syncTheSavedSetUp(), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    const QByteArray local = iCloudTestDrive::readFile(QString::fromStdWString(home));

    // The sync client now keeps another account's iCloud Drive in the folder, with a wallet of
    // that name of its own.
    ASSERT_TRUE(QDir(drive.container()).removeRecursively());
    ASSERT_TRUE(QDir().mkpath(drive.documents()));
    // The saved target holds the token iCloudIdentity() gave at set-up. The container's .identity
    // now has a different one, and that mismatch is what the run must notice.
    iCloudTestDrive::writeFile(drive.container() + "/.identity", "0123456789abcdef0123456789abcdef");
    // Same name as the local wallet, so a sync that matched by file name alone would touch this
    // file, and the byte comparison below would show it.
    iCloudTestDrive::writeFile(drive.documents() + "/Home.wlt", "another account's wallet");

    EXPECT_EQ(syncTheSavedSetUp(), SyncResult::Failed);
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains("The iCloud Drive folder at " + drive.folder() +
                             ", which the setting \"iCloudDriveFolder\" names, now holds another iCloud account "
                             "than the one this location was set up with, so Kestrin does not sync with it."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("Please make sure the path")) << log.toStdString();
    EXPECT_EQ(iCloudTestDrive::readFile(drive.documents() + "/Home.wlt"), "another account's wallet");
    EXPECT_EQ(iCloudTestDrive::readFile(QString::fromStdWString(home)), local);
}
