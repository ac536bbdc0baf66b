// On a desktop without a keyring the program cannot keep a paired phone's sync password, or give
// back one it kept: the sync whose log-in then fails says why in its log, in the set-up's words,
// and what to install or unlock. The password is never stored in clear, and a sealed one the
// keyring could not open stays stored for when the keyring is back.
#include "PhoneApp.h"
#include "PhoneRunSupport.h"
#include "PhoneSyncSupport.h"

#include "appkit/LocalSecretEncryptor.h"
#include "base/qt/SecretSealing.h"
#include "base/testing/ScratchFolder.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/PhoneTarget.h"

#include <gtest/gtest.h>

using phonetest::PhoneRun;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

const QString kInstall = QStringLiteral("Install a keyring that offers the Secret Service (for example the "
                                        "gnome-keyring package), make sure it runs and is unlocked");

const SecretSealing kKeyring{&LocalSecretEncryptor::EncryptTandrelSecret,
                             &LocalSecretEncryptor::DecryptEncryptedTandrelSecret};

// A paired Android tablet, a wallet linked two-way with it and the set-up stored with the sealing
// its finder gives it.
class PhoneWithoutKeyring : public ::testing::Test {
protected:
    void pairLinkAndStore()
    {
        std::shared_ptr<AndroidWirelessTarget> found;
        ASSERT_NO_FATAL_FAILURE(phonetest::pairAnnouncedTablet(run, app, found));
        {
            TestWallet wallet(home);
            wallet.addCard(L"Home first", 0, L"first");
        }
        phonetest::linkTwoWay(*run.setup, found, home);
        run.setup->save();
        QByteArray inClear;
        for (const QChar c : QStringLiteral("syncpass"))
            inClear.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xff));
        ASSERT_FALSE(SyncSetup::archive(run.setup->targetLinksArray()).contains(inClear))
            << "the password is stored in clear";
    }

    // Sync Now with the set-up as the program reads it at its next start.
    SyncResult syncWithStoredSetUp()
    {
        auto loaded = std::make_shared<SyncSetup>(run.targetClasses);
        loaded->load();
        run.setup = loaded;
        TestSyncDelegate delegate;
        delegate.createAnswers = {true};
        return phonetest::runSync(run.setup, &delegate, passwords, run.availableTargets);
    }

    PhoneApp app{{"--family", "android", "--service-id", "SVC-1234", "--device-name", "Tablet", "--db-version", "113",
                  "--db-max-version", "113"}};
    PhoneRun run;
    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    std::shared_ptr<phonetest::SecretPasswords> passwords =
        std::make_shared<phonetest::SecretPasswords>(QStringList{QString::fromStdWString(home)});
};

} // namespace

TEST_F(PhoneWithoutKeyring, TheFailedLogInSaysThePasswordWasNotKept)
{
    // Paired and read back with the program's sealing.
    run.findDevicesSealingWith(kKeyring);
    addPhoneTargetClasses(run.targetClasses, kKeyring);
    ASSERT_TRUE(sealingRefusal(kKeyring, QStringLiteral("syncpass"), QStringLiteral("Android")))
        << "this session has a keyring";
    ASSERT_NO_FATAL_FAILURE(pairLinkAndStore());

    EXPECT_EQ(syncWithStoredSetUp(), SyncResult::Failed);
    EXPECT_FALSE(app.hasFile("Home.wlt"));
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Kestrin did not keep the sync password of the device Tablet because no keyring was "
                       "available when it was set up. ") +
        kInstall + QStringLiteral(", then set up sync again.")))
        << log.toStdString();
    // A device has no path: the folders' advice is not given; nor is the device asked and blamed.
    EXPECT_FALSE(log.contains(QStringLiteral("path to the location"))) << log.toStdString();
    EXPECT_TRUE(log.contains(
        QStringLiteral("Kestrin has no sync password of the device from the keyring, so the device was not asked.")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("still paired"))) << log.toStdString();
}

TEST_F(PhoneWithoutKeyring, TheFailedLogInSaysTheKeyringCouldNotGiveThePasswordBack)
{
    // Sealed while a keyring was there (the stand-in sealing), read back without one.
    ASSERT_NO_FATAL_FAILURE(pairLinkAndStore());
    addPhoneTargetClasses(run.targetClasses, kKeyring);

    EXPECT_EQ(syncWithStoredSetUp(), SyncResult::Failed);
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Kestrin could not take the sync password of the device Tablet from the "
                                            "keyring (")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(kInstall + QStringLiteral(", then sync again."))) << log.toStdString();

    // The set-up stored again meanwhile keeps the sealed password: with the keyring back, the
    // next sync logs in.
    run.setup->save();
    run.targetClasses = run.sealing.targetClasses();
    EXPECT_EQ(syncWithStoredSetUp(), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    EXPECT_TRUE(app.hasFile("Home.wlt"));
}
