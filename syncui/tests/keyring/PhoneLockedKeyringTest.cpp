// A paired phone's sync password is sealed with a key in the keyring (a real Secret Service in a
// private D-Bus session). Locked and left locked, the keyring is named as the cause, never taken for
// a missing key with a new key made over it, asked to unlock once at most, and not at all at Quit.
// Each test alone in its process: the keyring stays locked.
#include "ApplicationState.h"
#include "CurrentDocuments.h"
#include "LockedKeyring.h"
#include "PhoneApp.h"
#include "PhoneRunSupport.h"
#include "PhoneSyncSupport.h"
#include "SyncManagerTestSupport.h"
#include "appkit/UserPreferences.h"
#include "program/SyncLocations.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/PhoneTarget.h"
#include "syncui/run/SyncController.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace {

const QString kSyncPassword = QStringLiteral("Pw-Phone-Alder-17");

class PhoneLockedKeyring : public SyncManagerTestBase {
protected:
    void SetUp() override
    {
        if (const char* missing = std::getenv("KESTRIN_KEYRING_MISSING"))
            GTEST_SKIP() << "No private keyring: " << missing;
        SyncManagerTestBase::SetUp();
        ASSERT_NE(phone.port(), 0);
        home = dir.filePath("Home.wlt");
        synctesting::TestWallet wallet(home.toStdWString());
        wallet.addCard(L"Home card", 0, L"notes");
        locations = program.kinds();
        // The phone is found as announced on the network, and seals as the program does.
        devices.findDevicesSealingWith(program.phoneSealing());
        devices.browser->announce(QStringLiteral("SVC-1234"), phone.port(),
                                  {{"name", "Test Phone"}, {"platform", "iOS"}});
        // Paired: the set-up keeps the sync log-in the device gave, its password sealed.
        auto paired = std::make_shared<IPhoneTarget>(QStringLiteral("SVC-1234"), QStringLiteral("Test Phone"),
                                                     program.phoneSealing());
        paired->setHostNameAndPortForUnitTest(QStringLiteral("127.0.0.1"), phone.port());
        paired->setUserName(QStringLiteral("syncuser"));
        paired->setPassword(kSyncPassword);
        SyncSetup setup{locations.targetClasses};
        link(setup, paired, home, 0);
        setup.save();
    }

    SyncResult syncTheStoredSetUp()
    {
        auto setup = std::make_shared<SyncSetup>(locations.targetClasses);
        setup->load();
        synctesting::TestSyncDelegate delegate;
        delegate.createAnswers = {true};
        return SyncMain::performSyncOnLinks(locations, setup->walletTargetLinks().getAll(), &delegate, setup,
                                            devices.availableTargets,
                                            std::make_shared<phonetest::SecretPasswords>(QStringList{home}));
    }

    PhoneApp phone{{"--paired", "--sync-password", kSyncPassword}};
    SyncLocations program{Sync::CloudDriveCacheMakers{}};
    phonetest::PhoneRun devices;
    QString home;
};

} // namespace

TEST_F(PhoneLockedKeyring, TheSyncNamesTheLockedKeyringAndMakesNoKeyOverTheLockedOne)
{
    ASSERT_EQ(syncTheStoredSetUp(), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    ASSERT_TRUE(phone.hasFile("Home.wlt"));
    const qsizetype logIns = phone.commands({"PASS"}).size();
    const QByteArray items = keyringItems();
    ASSERT_FALSE(items.isEmpty());
    ASSERT_TRUE(lockTheKeyring());
    UnlockRequests unlocks;
    ASSERT_TRUE(unlocks.ready());

    EXPECT_EQ(syncTheStoredSetUp(), SyncResult::Failed);
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains("Kestrin could not take the sync password of the device Test Phone from the keyring (the "
                             "keyring is locked)."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("already exists")) << log.toStdString();
    EXPECT_TRUE(
        log.contains("Kestrin has no sync password of the device from the keyring, so the device was not asked."))
        << log.toStdString();
    EXPECT_FALSE(log.contains("paired")) << "the phone is not blamed: " << log.toStdString();
    EXPECT_EQ(phone.commands({"PASS"}).size(), logIns) << "the device is not asked without its password";
    EXPECT_EQ(keyringItems(), items) << "no key was made beside the locked one";
    EXPECT_EQ(unlocks.count(), 1) << "asked once, not again for each use of the key";

    // The same run again: the keyring the user left locked is not asked again.
    EXPECT_EQ(syncTheStoredSetUp(), SyncResult::Failed);
    EXPECT_EQ(unlocks.count(), 1);
    EXPECT_EQ(keyringItems(), items);
}

TEST_F(PhoneLockedKeyring, QuitWithAPhoneLocationAsksNothingOfALockedKeyring)
{
    // A folder synced at quit beside the phone, which a quit run leaves out.
    const QString folder = dir.filePath("Copies");
    QDir().mkpath(folder);
    {
        SyncSetup setup{locations.targetClasses};
        setup.load();
        link(setup, folderTarget("Copies", "Copies"), home, 0);
        setup.save();
    }
    UserPreferences::setSyncOnClose(true);
    ASSERT_TRUE(lockTheKeyring());
    UnlockRequests unlocks;
    ASSERT_TRUE(unlocks.ready());

    CurrentDocuments shellDocuments;
    syncui::SyncController quitting{shellDocuments, locations};
    seams.alerts.expect("Kestrin is synchronizing 'Home' but cannot locate a copy of the wallet at 'Copies'.  Would "
                        "you like Kestrin to create it?",
                        0);
    expectTheQuitRun(seams);
    quitting.synchronizeUsingStartMethod(SyncStartMethod::Quit);
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_TRUE(QFile::exists(folder + "/Home.wlt")) << phonetest::readSyncLog().toStdString();
    EXPECT_EQ(unlocks.count(), 0);
    EXPECT_FALSE(phone.hasFile("Home.wlt"));
}

TEST_F(PhoneLockedKeyring, PairingAnotherDeviceWhileLockedAsksOnceNamesTheLockAndMakesNoKey)
{
    // The tablet's family has no key yet: a pairing would make one, which a locked keyring cannot take.
    const AndroidWirelessTarget tablet(QStringLiteral("SVC-5678"), QStringLiteral("Test Tablet"),
                                       program.phoneSealing());
    const QByteArray items = keyringItems();
    ASSERT_TRUE(lockTheKeyring());
    UnlockRequests unlocks;
    ASSERT_TRUE(unlocks.ready());

    // Tried twice, as a user pairing again would; then the paired phone's Sync Now.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::optional<ErrorObject> refusal =
            sealingRefusal(program.phoneSealing(), kSyncPassword, tablet.serviceName());
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->localizedDescription().toStdString(), "the keyring is locked");
    }
    EXPECT_EQ(syncTheStoredSetUp(), SyncResult::Failed);
    EXPECT_TRUE(phonetest::readSyncLog().contains("from the keyring (the keyring is locked)"));
    EXPECT_EQ(unlocks.count(), 1);
    EXPECT_EQ(keyringItems(), items) << "no key was made while the keyring was locked";
}
