// An "ftp:" folder whose password was kept in a keyring that is gone at sync time (no Secret Service
// on the session bus): the run says the keyring could not give the password and what to install,
// not that the path is wrong, and asks for the password, which logs in (the FTP server stand-in on
// 127.0.0.1) though it cannot be kept.
#include "PhoneApp.h"
#include "PhoneSyncSupport.h"

#include "base/testing/ScratchFolder.h"
#include "program/FtpKeychainPasswords.h"
#include "sync/locations/FolderTarget.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/FtpLocation.h"

#include <gtest/gtest.h>

using synctesting::TestSyncDelegate;

TEST(FtpFolderWithoutKeyring, TheRunSaysTheKeyringCouldNotGiveThePasswordAndAsksForIt)
{
    PhoneApp server{{"--paired"}};
    ScratchFolder scratch;
    const std::wstring home = scratch.file("Home.wlt");
    {
        synctesting::TestWallet wallet(home);
        wallet.addCard(L"Home card", 0, L"notes");
    }
    const SyncLocationKinds kinds{.ftpViews = ftpFolderViews(FtpKeychainPasswords::make())};
    const auto setup = std::make_shared<SyncSetup>(Sync::TargetClassTable());
    // As the set-up stored it while a keyring kept the password: the address without it.
    const QString folder = QStringLiteral("ftp://syncuser@127.0.0.1:%1").arg(server.port());
    phonetest::linkTwoWay(
        *setup, std::make_shared<FolderTarget>(folder, QStringLiteral("Server"), kinds.ftpViews.passwords), home);
    const auto run = [&](TestSyncDelegate& delegate) {
        return SyncMain::performSyncOnLinks(
            kinds, setup->walletTargetLinks().getAll(), &delegate, setup, nullptr,
            std::make_shared<phonetest::SecretPasswords>(QStringList{QString::fromStdWString(home)}));
    };

    TestSyncDelegate givesUp;
    EXPECT_EQ(run(givesUp), SyncResult::Failed);
    const QString log = phonetest::readSyncLog();
    EXPECT_TRUE(log.contains(QStringLiteral("Kestrin could not take the password of the FTP folder %1 from the "
                                            "keyring (")
                                 .arg(folder)))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("org.freedesktop.secrets"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Install a keyring that offers the Secret Service (for example the "
                                            "gnome-keyring package), make sure it runs and is unlocked, then sync "
                                            "again.")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("path to the location"))) << log.toStdString();
    EXPECT_EQ(givesUp.loginPasswordQuestions.size(), 1u);

    TestSyncDelegate answers;
    answers.loginPasswordAnswers = {L"syncpass"};
    answers.createAnswers = {true};
    // The password the server took has nowhere to be kept but memory, until Kestrin quits: said so.
    EXPECT_EQ(run(answers), SyncResult::FinishedWithMessages) << phonetest::readSyncLog().toStdString();
    EXPECT_TRUE(server.hasFile("Home.wlt"));
    EXPECT_TRUE(phonetest::readSyncLog().contains(
        QStringLiteral("Kestrin could not keep the password of the FTP folder %1 in the keyring (").arg(folder)));
    TestSyncDelegate notAsked;
    EXPECT_EQ(run(notAsked), SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
    EXPECT_EQ(notAsked.loginPasswordQuestions.size(), 0u);
}
