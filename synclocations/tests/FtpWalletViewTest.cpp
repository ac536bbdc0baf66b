#include "PhoneApp.h"
#include "PhoneSyncSupport.h"

#include "base/testing/ScratchFolder.h"
#include "sync/locations/FolderSyncLocation.h"
#include "sync/locations/FolderTarget.h"
#include "sync/log/SyncException.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "sync/testing/TestWallet.h"
#include "synclocations/phone/FtpConnectionRegistry.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <fstream>
#include <iterator>
#include <sys/stat.h>

using phonetest::ftpAddress;
using phonetest::TestFtpView;
using synctesting::cardsOf;
using synctesting::TestSyncDelegate;
using synctesting::TestWallet;

namespace {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

void writeBytes(const std::wstring& path, const QByteArray& bytes) { writeBytes(QString::fromStdWString(path), bytes); }

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A wallet file with the cards, password "secret".
void makeWallet(const std::wstring& path, std::initializer_list<const wchar_t*> cards)
{
    TestWallet wallet(path);
    for (const wchar_t* name : cards)
        ASSERT_NE(wallet.addCard(name, 0, name), 0u);
}

void addCard(const std::wstring& path, const wchar_t* name)
{
    TestWallet wallet(path);
    ASSERT_EQ(wallet.wallet.providePassword(L"secret"), 0u);
    ASSERT_NE(wallet.addCard(name, 0, name), 0u);
}

class FtpWalletViewSync : public ::testing::Test {
protected:
    void linkWallets(const std::vector<std::wstring>& wallets)
    {
        QStringList paths;
        for (const std::wstring& wallet : wallets)
            paths.append(QString::fromStdWString(wallet));
        passwords = std::make_shared<phonetest::SecretPasswords>(paths);
        const auto target = std::make_shared<FolderTarget>(
            QStringLiteral("ftp://syncuser:syncpass@127.0.0.1:%1").arg(app.port()), QStringLiteral("Phone FTP"));
        for (const std::wstring& wallet : wallets)
            phonetest::linkTwoWay(*setup, target, wallet);
    }

    ScratchFolder scratch;
    PhoneApp app{{"--paired"}};
    std::shared_ptr<SyncSetup> setup = std::make_shared<SyncSetup>(Sync::TargetClassTable());
    std::shared_ptr<Sync::SyncPasswordCache> passwords;
};

TEST_F(FtpWalletViewSync, BothSidesChangedAndNothingIsLost)
{
    const std::wstring home = scratch.file("Home.wlt");
    makeWallet(home, {L"Shared"});
    linkWallets({home});

    TestSyncDelegate first;
    first.createAnswers = {true};
    phonetest::runSync(setup, &first, passwords);
    ASSERT_TRUE(app.hasFile("Home.wlt")) << phonetest::readSyncLog().toStdString();
    // A server that is not a phone gets the wallet stored directly under its name.
    EXPECT_EQ(app.commands({"STOR", "RNFR", "RNTO", "DELE"}), QStringList({"STOR Home.wlt"}));
    EXPECT_EQ(Sync::FtpConnectionRegistry::instance().connectionCount(), 0u);

    addCard(home, L"Local new");
    addCard(app.pathOf("Home.wlt").toStdWString(), L"Remote new");
    TestSyncDelegate second;
    const SyncResult result = phonetest::runSync(setup, &second, passwords);
    const auto merged = cardsOf(home);
    EXPECT_EQ(merged.size(), 3u);
    EXPECT_EQ(merged.count(L"Local new"), 1u);
    EXPECT_EQ(merged.count(L"Remote new"), 1u);
    EXPECT_EQ(cardsOf(app.pathOf("Home.wlt").toStdWString()), merged);
    EXPECT_EQ(result, SyncResult::Succeeded) << phonetest::readSyncLog().toStdString();
}

TEST_F(FtpWalletViewSync, TwoWalletsOnOneSiteSyncInOneRun)
{
    const std::wstring home = scratch.file("Home.wlt");
    const std::wstring work = scratch.file("Work.wlt");
    makeWallet(home, {L"Home card"});
    makeWallet(work, {L"Work card"});
    linkWallets({home, work});
    TestSyncDelegate delegate;
    delegate.createAnswers = {true, true};
    const SyncResult result = phonetest::runSync(setup, &delegate, passwords);
    EXPECT_EQ(cardsOf(app.pathOf("Home.wlt").toStdWString()), cardsOf(home));
    EXPECT_EQ(cardsOf(app.pathOf("Work.wlt").toStdWString()), cardsOf(work));
    EXPECT_EQ(cardsOf(work).count(L"Work card"), 1u);
    EXPECT_FALSE(phonetest::readSyncLog().contains(QStringLiteral("Session handles")));
    EXPECT_EQ(result, SyncResult::Succeeded);
}

// One view of a wallet on the stand-in, for the transfer's own paths.
class FtpWalletViewTransfer : public ::testing::Test {
protected:
    ~FtpWalletViewTransfer() override
    {
        SyncMain::forceFtpTransferTimeout(false);
        Sync::FtpWalletView::releaseAllConnections();
    }

    ScratchFolder scratch;
};

TEST_F(FtpWalletViewTransfer, AMissingWalletLeavesTheServerReachable)
{
    PhoneApp app({"--paired"});
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    EXPECT_FALSE(view.exists());
    EXPECT_TRUE(view.canCreate());
    EXPECT_EQ(view.lastError(), L"");
    EXPECT_EQ(view.connectCount(), 1u);
    // Asked again, the view does not connect again.
    EXPECT_FALSE(view.exists());
    EXPECT_EQ(view.connectCount(), 1u);
}

TEST_F(FtpWalletViewTransfer, NoServerLeavesTheLocationUnreachable)
{
    TestFtpView view(ftpAddress(PhoneApp::closedPort(), "Home.wlt").c_str(), L"Phone");
    EXPECT_FALSE(view.exists());
    EXPECT_FALSE(view.canCreate());
    EXPECT_NE(view.lastError().find(L"Unable to connect to FTP site"), std::wstring::npos);
}

TEST_F(FtpWalletViewTransfer, AMalformedAddressIsTheViewsError)
{
    TestFtpView view(L"ftp://syncuser:syncpass@", L"Phone");
    EXPECT_FALSE(view.canCreate());
    EXPECT_NE(view.lastError().find(L"Unable to parse url"), std::wstring::npos);
}

TEST_F(FtpWalletViewTransfer, TheDownloadedWorkingCopyIsItsUsersAloneAndNewlyMade)
{
    PhoneApp app({"--paired"});
    writeBytes(app.pathOf("Home.wlt"), "remote wallet");
    const mode_t mask = umask(022);
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    const bool exists = view.exists();
    umask(mask);
    ASSERT_TRUE(exists);
    struct stat status = {};
    ASSERT_EQ(lstat(QString::fromStdWString(view.workingCopy()).toLocal8Bit().constData(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_EQ(readText(QString::fromStdWString(view.workingCopy()).toStdString()), "remote wallet");
}

TEST_F(FtpWalletViewTransfer, FileNamesAreEscapedOnce)
{
    PhoneApp app({"--paired"});
    const std::wstring walletPath = scratch.file("a#b%c&d:e?f@g.wlt");
    const std::wstring address = Sync::folderRemotePath(
        QStringLiteral("ftp://syncuser:syncpass@127.0.0.1:%1").arg(app.port()).toStdWString(), walletPath);
    writeBytes(app.pathOf("a#b%c&d:e?f@g.wlt"), "remote");
    TestFtpView view(address.c_str(), L"Phone");
    EXPECT_TRUE(view.exists());
    EXPECT_EQ(view.transferUrl(),
              QStringLiteral("ftp://127.0.0.1:%1/a%23b%25c%26d%3Ae%3Ff%40g.wlt").arg(app.port()).toStdString());
    EXPECT_TRUE(app.commands({"RETR"}).contains(QStringLiteral("RETR a#b%c&d:e?f@g.wlt")));
    EXPECT_EQ(view.getWalletName(), L"a#b%c&d:e?f@g");

    TestFtpView slash(L"ftp://u:p@127.0.0.1:21/folder/a%2Fb.wlt", nullptr);
    slash.getUrl();
    EXPECT_EQ(slash.getDisplayName(), L"ftp://u:****@127.0.0.1/folder/a/b.wlt");
}

// Blanks and letters outside ASCII are escaped too: the transfer library refuses them in a URL.
TEST_F(FtpWalletViewTransfer, NamesWithBlanksAndAccentsTransfer)
{
    PhoneApp app({"--paired"});
    writeBytes(app.pathOf(QString::fromUtf8("My W\xC3\xA4llet.wlt")), "remote");
    TestFtpView view(ftpAddress(app.port(), "My W\xC3\xA4llet.wlt").c_str(), L"Phone");
    EXPECT_TRUE(view.exists());
    EXPECT_EQ(view.transferUrl(),
              QStringLiteral("ftp://127.0.0.1:%1/My%20W%C3%A4llet.wlt").arg(app.port()).toStdString());
}

TEST_F(FtpWalletViewTransfer, AWalletInASubfolderStaysInIt)
{
    PhoneApp app({"--paired"});
    QDir(app.root()).mkdir(QStringLiteral("my wallets"));
    writeBytes(app.pathOf("my wallets/Home.wlt"), "remote");
    TestFtpView view(QStringLiteral("ftp://syncuser:syncpass@127.0.0.1:%1/my+wallets/Home.wlt")
                         .arg(app.port())
                         .toStdWString()
                         .c_str(),
                     L"Phone");
    EXPECT_TRUE(view.exists());
    writeBytes(view.workingCopy(), "local");
    view.store();
    EXPECT_EQ(app.contentOf("my wallets/Home.wlt"), "local");
    EXPECT_FALSE(app.hasFile("Home.wlt"));
}

TEST_F(FtpWalletViewTransfer, APhoneUploadGoesThroughATemporaryNameAndABackup)
{
    PhoneApp app({"--paired"});
    writeBytes(app.pathOf("Home.wlt"), "old wallet");
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    view.phone = true;
    ASSERT_TRUE(view.exists());
    const QByteArray local = QByteArray("new wallet ").repeated(3000);
    writeBytes(view.workingCopy(), local);
    view.store();
    EXPECT_EQ(app.commands({"DELE", "STOR", "RNFR", "RNTO"}),
              QStringList({"DELE Home.wlt.tmp", "DELE Sync-Backup-of Home.wlt", "STOR Home.wlt.tmp", "RNFR Home.wlt",
                           "RNTO Sync-Backup-of Home.wlt", "RNFR Home.wlt.tmp", "RNTO Home.wlt",
                           "DELE Sync-Backup-of Home.wlt"}));
    EXPECT_EQ(app.contentOf("Home.wlt"), local);
    EXPECT_FALSE(app.hasFile("Sync-Backup-of Home.wlt"));
    EXPECT_FALSE(app.hasFile("Home.wlt.tmp"));
}

TEST_F(FtpWalletViewTransfer, AFirstPhoneUploadPutsTheWalletInPlace)
{
    PhoneApp app({"--paired"});
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    view.phone = true;
    ASSERT_FALSE(view.exists());
    ASSERT_TRUE(view.canCreate());
    writeBytes(view.workingCopy(), "first wallet");
    view.store();
    EXPECT_EQ(app.contentOf("Home.wlt"), "first wallet");
    EXPECT_FALSE(app.hasFile("Sync-Backup-of Home.wlt"));
}

TEST_F(FtpWalletViewTransfer, ARefusedMoveKeepsTheDevicesWalletUnderItsName)
{
    PhoneApp app({"--paired", "--refuse-temp-rename"});
    writeBytes(app.pathOf("Home.wlt"), "old wallet");
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    view.phone = true;
    ASSERT_TRUE(view.exists());
    writeBytes(view.workingCopy(), "new wallet");
    try {
        view.store();
        FAIL() << "the upload succeeded";
    } catch (const Sync::SyncExceptionEx& exception) {
        EXPECT_EQ(exception.getStringId(), 87u);
        EXPECT_EQ(std::wstring(exception.getMessage()),
                  QStringLiteral("Unable to save file %1 via FTP to ftp://syncuser:****@127.0.0.1:%2/Home.wlt (Curl "
                                 "return code 21).")
                      .arg(QString::fromStdWString(view.workingCopy()))
                      .arg(app.port())
                      .toStdWString());
    }
    EXPECT_EQ(app.contentOf("Home.wlt"), "old wallet");
    EXPECT_FALSE(app.hasFile("Sync-Backup-of Home.wlt"));
}

TEST_F(FtpWalletViewTransfer, ARefusedUploadIs113)
{
    PhoneApp app({"--paired"});
    writeBytes(app.pathOf("Home.wlt"), "old wallet");
    // The set-up account may list and read, not write.
    TestFtpView view(ftpAddress(app.port(), "Home.wlt", "kestriniphonesetup", "7406182935517048263910584").c_str(),
                     L"Phone");
    ASSERT_TRUE(view.exists());
    writeBytes(view.workingCopy(), "new wallet");
    try {
        view.store();
        FAIL() << "the upload succeeded";
    } catch (const Sync::SyncExceptionEx& exception) {
        EXPECT_EQ(exception.getStringId(), 113u);
        EXPECT_EQ(
            std::wstring(exception.getMessage()),
            QStringLiteral("Unable to save the wallet back to ftp://kestriniphonesetup:****@127.0.0.1:%1/Home.wlt.  "
                           "Please make sure you have write access to the server and the file is not read-only.")
                .arg(app.port())
                .toStdWString());
    }
    EXPECT_EQ(app.contentOf("Home.wlt"), "old wallet");
}

TEST_F(FtpWalletViewTransfer, TheForcedTimeOutFailsADownloadWith204)
{
    PhoneApp app({"--paired"});
    writeBytes(app.pathOf("Home.wlt"), QByteArray(20000, 'w'));
    SyncMain::forceFtpTransferTimeout(true);
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    EXPECT_FALSE(view.canCreate());
    EXPECT_EQ(view.lastError(),
              QStringLiteral("Unable to get file %1 via FTP from ftp://syncuser:****@127.0.0.1:%2/Home.wlt.  "
                             "The operation timed out.")
                  .arg(QString::fromStdWString(view.workingCopy()))
                  .arg(app.port())
                  .toStdWString());
}

TEST_F(FtpWalletViewTransfer, TheForcedTimeOutFailsAnUploadWith203)
{
    PhoneApp app({"--paired"});
    SyncMain::forceFtpTransferTimeout(true);
    TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
    ASSERT_TRUE(view.canCreate());
    writeBytes(view.workingCopy(), QByteArray(200000, 'w'));
    try {
        view.store();
        FAIL() << "the upload succeeded";
    } catch (const Sync::SyncExceptionEx& exception) {
        EXPECT_EQ(exception.getStringId(), 203u);
        EXPECT_NE(std::wstring(exception.getMessage()).find(L"The operation timed out."), std::wstring::npos);
    }
}

TEST_F(FtpWalletViewTransfer, TheLogHoldsNoPasswordAndNoUnescapedServerText)
{
    const std::string logPath = phonetest::enableQaLogFile(true);
    PhoneApp app({"--paired", "--banner", "<b>Anna & Co</b> phone"});
    writeBytes(app.pathOf("Home.wlt"), "old wallet");
    {
        TestFtpView view(ftpAddress(app.port(), "Home.wlt").c_str(), L"Phone");
        ASSERT_TRUE(view.exists());
        writeBytes(view.workingCopy(), "new wallet");
        view.store();
    }
    phonetest::enableQaLogFile(false);
    const std::string log = readText(logPath);
    EXPECT_NE(log.find("PASS ****"), std::string::npos);
    EXPECT_EQ(log.find("syncpass"), std::string::npos);
    EXPECT_NE(log.find("&lt;b&gt;Anna &amp; Co&lt;/b&gt; phone"), std::string::npos);
    EXPECT_EQ(log.find("<b>"), std::string::npos);
    EXPECT_NE(log.find("<DATA SENT: 10 bytes>"), std::string::npos);
}

} // namespace
