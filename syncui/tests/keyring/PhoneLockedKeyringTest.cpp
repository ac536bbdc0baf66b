// A paired phone's sync password is sealed with a key in the keyring (a real Secret Service in a
// private D-Bus session). Locked and left locked, the keyring is named as the cause, never taken for
// a missing key with a new key made over it, asked to unlock once at most, and not at all at Quit.
// Each test alone in its process: the keyring stays locked.
#include "ApplicationState.h"
#include "CurrentDocuments.h"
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
#include "syncui/run/SyncRunner.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <cstdlib>

namespace {

const QString kSyncPassword = QStringLiteral("Pw-Phone-Alder-17");

// The keyring's requests to unlock, seen from outside on the session bus.
class UnlockRequests {
public:
    UnlockRequests()
    {
        m_monitor.start(QStringLiteral("dbus-monitor"),
                        {"--session", "type='method_call',interface='org.freedesktop.Secret.Service',member='Unlock'",
                         "type='method_call',interface='org.freedesktop.DBus',member='GetId'"});
        // A monitor gives up its name once it watches: from then on nothing passes unseen.
        m_ready = waitForOutput("member=NameLost");
    }
    ~UnlockRequests()
    {
        m_monitor.kill();
        m_monitor.waitForFinished();
    }
    bool ready() const { return m_ready; }

    // The requests so far: a call made after them marks where the monitor has read up to.
    int count()
    {
        QProcess marker;
        marker.start(QStringLiteral("gdbus"), {"call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                                               "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.GetId"});
        marker.waitForFinished(60000);
        ++m_markers;
        if (!waitForOutput("member=GetId", m_markers))
            return -1;
        return int(m_output.count("member=Unlock"));
    }

private:
    bool waitForOutput(const QByteArray& text, int times = 1)
    {
        while (m_output.count(text) < times) {
            if (!m_monitor.waitForReadyRead(60000))
                return false;
            m_output += m_monitor.readAllStandardOutput();
        }
        return true;
    }

    QProcess m_monitor;
    QByteArray m_output;
    bool m_ready = false;
    int m_markers = 0;
};

bool lockTheKeyring()
{
    QProcess lock;
    lock.start(QStringLiteral("gdbus"),
               {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path", "/org/freedesktop/secrets",
                "--method", "org.freedesktop.Secret.Service.Lock", "['/org/freedesktop/secrets/collection/login']"});
    return lock.waitForFinished(60000) && lock.exitCode() == 0;
}

// The items of the login keyring, locked or not.
QByteArray keyringItems()
{
    QProcess items;
    items.start(QStringLiteral("gdbus"),
                {"call", "--session", "--dest", "org.freedesktop.secrets", "--object-path",
                 "/org/freedesktop/secrets/collection/login", "--method", "org.freedesktop.DBus.Properties.Get",
                 "org.freedesktop.Secret.Collection", "Items"});
    items.waitForFinished(60000);
    return items.readAllStandardOutput();
}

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
    seams.modal.expect([&](QDialog& window) {
        ASSERT_TRUE(apptesting::waitUntil([&] { return SyncRunner::isSyncing() || !window.isVisible(); }));
        EXPECT_TRUE(apptesting::waitUntil([&] { return !window.isVisible(); }, 60000));
    });
    quitting.synchronizeUsingStartMethod(SyncStartMethod::Quit);
    EXPECT_TRUE(seams.modal.allRun());
    EXPECT_TRUE(QFile::exists(folder + "/Home.wlt")) << phonetest::readSyncLog().toStdString();
    EXPECT_EQ(unlocks.count(), 0);
    EXPECT_FALSE(phone.hasFile("Home.wlt"));
}
