// An "ftp:" folder's password is kept in the keyring (a real Secret Service in a private D-Bus
// session), never in a settings file, and the sync signs in with it (the FTP server stand-in on
// 127.0.0.1): typed in the sync manager, and as an older version stored it inside the address. A
// keyring locked at sync time is named, and the password is asked for.
#include "CurrentDocuments.h"
#include "LockedKeyring.h"
#include "PhoneApp.h"
#include "PhoneSyncSupport.h"
#include "SyncManagerTestSupport.h"
#include "appkit/UserPreferences.h"
#include "program/FtpKeychainPasswords.h"
#include "program/SyncLocations.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "syncui/run/SyncController.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>

#include <cstdlib>

namespace {

const QString kPassword = QStringLiteral("Pw-Ftp-Larch-41");

// Whether the bytes hold the password as UTF-8 or as UTF-16 of either order.
bool holdsThePassword(const QByteArray& bytes)
{
    QByteArray bigEndian, littleEndian;
    for (const QChar c : kPassword) {
        bigEndian.append('\0').append(char(c.unicode()));
        littleEndian.append(char(c.unicode())).append('\0');
    }
    return bytes.contains(kPassword.toUtf8()) || bytes.contains(bigEndian) || bytes.contains(littleEndian);
}

// The files of the config, data and state folders and of the home (but not the Secret Service's
// own keyrings) that hold the password: in their bytes, or, read as INI settings files, in a
// value (stored bytes are escaped there).
QStringList filesHoldingThePassword()
{
    QStringList found;
    const QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* folder : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "HOME"}) {
        QDirIterator files(environment.value(QString::fromLatin1(folder)), QDir::Files | QDir::Hidden,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            if (path.contains(QStringLiteral("/keyrings/")) || !file.open(QIODevice::ReadOnly))
                continue;
            bool holds = holdsThePassword(file.readAll());
            const QSettings settings(path, QSettings::IniFormat);
            for (const QString& key : settings.allKeys()) {
                const QVariant value = settings.value(key);
                holds = holds || holdsThePassword(value.typeId() == QMetaType::QByteArray ? value.toByteArray()
                                                                                          : value.toString().toUtf8());
            }
            if (holds)
                found << path;
        }
    }
    return found;
}

// secret-tool, the Secret Service's own command, as the outside check.
QByteArray keptInTheKeyring(const QString& account)
{
    QProcess tool;
    tool.start(QStringLiteral("secret-tool"), {QStringLiteral("lookup"), QStringLiteral("service"),
                                               FtpKeychainPasswords::service, QStringLiteral("account"), account});
    tool.waitForFinished(60000);
    return tool.readAllStandardOutput();
}

// A location as an older version stored it: the address with its password inside.
class OlderFolderTarget : public FolderTarget {
public:
    using FolderTarget::FolderTarget;

protected:
    std::shared_ptr<Target> makeEmpty() const override { return std::make_shared<OlderFolderTarget>(); }
    QString storedLocation() const override { return location(); }
};

class FtpFolderPassword : public SyncManagerTestBase {
protected:
    void SetUp() override
    {
        if (const char* missing = std::getenv("KESTRIN_KEYRING_MISSING"))
            GTEST_SKIP() << "No private keyring: " << missing;
        SyncManagerTestBase::SetUp();
        ASSERT_NE(server.port(), 0);
        home = dir.filePath("Home.wlt");
        synctesting::TestWallet wallet(home.toStdWString());
        wallet.addCard(L"Home card", 0, L"notes");
        locations = program.kinds();
    }

    // The wallets' sync with the stored set-up, read afresh as a run reads it.
    SyncResult syncTheStoredSetUp(synctesting::TestSyncDelegate& delegate)
    {
        auto setup = std::make_shared<SyncSetup>(locations.targetClasses);
        setup->load();
        return SyncMain::performSyncOnLinks(locations, setup->walletTargetLinks().getAll(), &delegate, setup, nullptr,
                                            std::make_shared<phonetest::SecretPasswords>(QStringList{home}));
    }
    SyncResult syncTheStoredSetUp()
    {
        synctesting::TestSyncDelegate delegate;
        delegate.createAnswers = {true};
        return syncTheStoredSetUp(delegate);
    }

    // The set-up with the folder, its password typed in the address (kept in the keyring).
    void storeTheFolder()
    {
        SyncSetup setup{locations.targetClasses};
        link(setup,
             std::make_shared<FolderTarget>(address(true), QStringLiteral("Server"), locations.ftpViews.passwords),
             home, 0);
        setup.save();
    }

    QString address(bool withPassword) const
    {
        return QStringLiteral("ftp://syncuser%1@127.0.0.1:%2")
            .arg(withPassword ? ":" + kPassword : QString())
            .arg(server.port());
    }

    PhoneApp server{{"--paired", "--sync-password", kPassword}};
    SyncLocations program{Sync::CloudDriveCacheMakers{}};
    QString home;
};

} // namespace

TEST_F(FtpFolderPassword, APasswordTypedInTheAddressIsKeptInTheKeyringAndTheSyncSignsInWithIt)
{
    const auto addFolder = [&](const QString& name) {
        runManager(home, [&](QDialog& window) {
            seams.modal.expect([&](QDialog& sheet) {
                apptesting::typeInto(sheet, "folderPathField", address(true));
                apptesting::typeInto(sheet, "folderNameField", name);
                seams.alerts.expect("Would you like to synchronize now?", 1);
                apptesting::click(sheet, "folderOkButton");
            });
            apptesting::click(window, "addButton");
            apptesting::click(window, "otherSyncButton");
        });
    };
    addFolder("Server");
    EXPECT_EQ(storedLinks(home), QStringList{"Server|0"});
    EXPECT_EQ(filesHoldingThePassword(), QStringList());
    EXPECT_EQ(keptInTheKeyring(address(false)), kPassword.toUtf8());

    // Typed again with its password, the folder is the one already set up.
    addFolder("Server again");
    EXPECT_EQ(storedLinks(home), QStringList{"Server|0"});

    syncTheStoredSetUp();
    EXPECT_TRUE(server.hasFile("Home.wlt")) << phonetest::readSyncLog().toStdString();
    EXPECT_TRUE(server.commands().contains("PASS ****"));

    // Removed, the location takes its password along.
    runManager(home, [&](QDialog& window) {
        selectRowNamed(window, "Server");
        seams.alerts.expect("Are you sure you want to remove the sync location 'Server'?", 0);
        apptesting::click(window, "removeButton");
    });
    EXPECT_EQ(keptInTheKeyring(address(false)), QByteArray());
}

TEST_F(FtpFolderPassword, AnOlderVersionsAddressGivesItsPasswordToTheKeyringWhenFirstRead)
{
    {
        SyncSetup older{locations.targetClasses};
        link(older, std::make_shared<OlderFolderTarget>(address(true), QStringLiteral("Server")), home, 0);
        older.save();
    }
    ASSERT_FALSE(filesHoldingThePassword().isEmpty());

    SyncSetup read{locations.targetClasses};
    read.load();
    EXPECT_EQ(filesHoldingThePassword(), QStringList());
    EXPECT_EQ(keptInTheKeyring(address(false)), kPassword.toUtf8());

    syncTheStoredSetUp();
    EXPECT_TRUE(server.hasFile("Home.wlt")) << phonetest::readSyncLog().toStdString();
    EXPECT_EQ(filesHoldingThePassword(), QStringList());
}

// The keyring locked when the run needs the folder's password, and no one unlocks it when asked:
// the run says the keyring is locked, not that the path is wrong, and asks for the password, which
// logs in. Alone in its process: the keyring stays locked.
TEST_F(FtpFolderPassword, AKeyringLockedAtSyncTimeIsNamedAndThePasswordAskedFor)
{
    storeTheFolder();
    ASSERT_EQ(keptInTheKeyring(address(false)), kPassword.toUtf8());
    const QByteArray items = keyringItems();
    ASSERT_TRUE(lockTheKeyring());
    UnlockRequests unlocks;
    ASSERT_TRUE(unlocks.ready());

    synctesting::TestSyncDelegate givesUp;
    EXPECT_EQ(syncTheStoredSetUp(givesUp), SyncResult::Failed);
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Did you forget to specify a password? Kestrin could not take the "
                                            "password of the FTP folder %1 from the keyring (the keyring is locked). "
                                            "Install a keyring")
                                 .arg(address(false))))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("path to the location"))) << log.toStdString();
    EXPECT_EQ(givesUp.loginPasswordQuestions.size(), 1u);
    EXPECT_FALSE(server.hasFile("Home.wlt"));
    EXPECT_EQ(unlocks.count(), 1);

    synctesting::TestSyncDelegate answers;
    answers.loginPasswordAnswers = {kPassword.toStdWString()};
    answers.createAnswers = {true};
    // Finished with the warning that the keyring did not keep the password.
    EXPECT_EQ(syncTheStoredSetUp(answers), SyncResult::FinishedWithMessages) << phonetest::readSyncLog().toStdString();
    EXPECT_TRUE(server.hasFile("Home.wlt"));
    EXPECT_EQ(filesHoldingThePassword(), QStringList());
    // The password the server took is not kept over the locked one, nor the keyring asked again.
    EXPECT_EQ(unlocks.count(), 1);
    EXPECT_EQ(keyringItems(), items);
}

// A password typed while the keyring is locked, which the server takes, is kept until Kestrin quits:
// the run says the keyring did not keep it, and the next run signs in with it without asking the
// user or the keyring again. Alone in its process: the keyring stays locked.
TEST_F(FtpFolderPassword, APasswordTypedWhileTheKeyringIsLockedIsKeptUntilQuit)
{
    storeTheFolder();
    const QByteArray items = keyringItems();
    ASSERT_TRUE(lockTheKeyring());
    UnlockRequests unlocks;
    ASSERT_TRUE(unlocks.ready());

    synctesting::TestSyncDelegate answers;
    answers.loginPasswordAnswers = {kPassword.toStdWString()};
    answers.createAnswers = {true};
    EXPECT_EQ(syncTheStoredSetUp(answers), SyncResult::FinishedWithMessages) << phonetest::readSyncLog().toStdString();
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Kestrin could not keep the password of the FTP folder %1 in the keyring "
                                            "(the keyring is locked). It is kept until Kestrin quits, and asked for "
                                            "again after.")
                                 .arg(address(false))))
        << log.toStdString();
    EXPECT_EQ(answers.loginPasswordQuestions.size(), 1u);
    EXPECT_TRUE(server.hasFile("Home.wlt"));

    synctesting::TestSyncDelegate asked;
    EXPECT_EQ(syncTheStoredSetUp(asked), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    EXPECT_EQ(asked.loginPasswordQuestions.size(), 0u);
    EXPECT_EQ(unlocks.count(), 1);
    EXPECT_EQ(keyringItems(), items);
    EXPECT_EQ(filesHoldingThePassword(), QStringList());
}

// At Quit no one may be there to answer: the keyring is not asked to unlock, and the run names it.
TEST_F(FtpFolderPassword, QuitWithAnFtpFolderAsksNothingOfALockedKeyring)
{
    storeTheFolder();
    ASSERT_EQ(keptInTheKeyring(address(false)), kPassword.toUtf8());
    const QByteArray items = keyringItems();
    UserPreferences::setSyncOnClose(true);
    ASSERT_TRUE(lockTheKeyring());
    UnlockRequests unlocks;
    ASSERT_TRUE(unlocks.ready());

    CurrentDocuments shellDocuments;
    syncui::SyncController quitting{shellDocuments, locations};
    expectTheQuitRun(seams);
    // The folder's password is asked for instead, and not given.
    seams.modal.expect([&](QDialog& sheet) {
        EXPECT_EQ(sheet.objectName(), "syncPasswordSheet");
        apptesting::click(sheet, "cancelButton");
    });
    quitting.synchronizeUsingStartMethod(SyncStartMethod::Quit);
    EXPECT_TRUE(seams.modal.allRun());
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains("from the keyring (the keyring is locked)")) << log.toStdString();
    EXPECT_EQ(unlocks.count(), 0);
    EXPECT_EQ(keyringItems(), items);
    EXPECT_FALSE(server.hasFile("Home.wlt"));
}
