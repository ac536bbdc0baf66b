#include "SyncRunFixture.h"

#include "base/UserDefaults.h"
#include "base/qt/ErrorObject.h"
#include "base/testing/PrivateHome.h"
#include "sync/driver/SyncDataFolder.h"

#include <QFile>

#include <filesystem>

namespace runtest {

namespace {

// Each test process has its own settings, sync log and sync data.
const PrivateHome g_privateHome;

} // namespace

DBWallet::KeptPassword TestPasswordCache::passwordForWallet(const QString&) const
{
    DBWallet::KeptPassword password;
    password.assign(m_password.c_str());
    return password;
}

const SyncLocationKinds& folderKinds()
{
    static const SyncLocationKinds kinds;
    return kinds;
}

QString readLog()
{
    QFile file(SyncMain::currentLogPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QString newestRun()
{
    // Each run's lines stand between two rules, the newest run first.
    const QString log = readLog();
    const QString rule = QStringLiteral("<hr>");
    const qsizetype start = log.indexOf(rule);
    const qsizetype end = start < 0 ? -1 : log.indexOf(rule, start + rule.size());
    return start < 0 ? QString() : log.mid(start, end < 0 ? -1 : end - start);
}

SyncRunTest::SyncRunTest()
{
    std::filesystem::create_directories(scratch.path() / "L");
    std::filesystem::create_directories(scratch.path() / "R");
    home = scratch.file("L/Home.wlt");
    remote = scratch.file("R/Home.wlt");
    target = std::make_shared<FolderTarget>(QString::fromStdWString(scratch.file("R")), QStringLiteral("Backup"));
    // Every case starts before any run: an earlier case in the same process stored its run's date and
    // result.
    const std::unique_ptr<QSettings> defaults = cpplib::openUserDefaults();
    defaults->remove(SyncMain::lastSyncDateKey);
    defaults->remove(SyncMain::lastSyncResultKey);
}

SyncRunTest::~SyncRunTest() = default;

void SyncRunTest::link(int32_t direction)
{
    ErrorObject error;
    WalletTargetLink made =
        setup->walletTargetLinks().createTargetLinkFromTarget(target, QString::fromStdWString(home), nullptr, &error);
    ASSERT_TRUE(made.target);
    ASSERT_EQ(setup->walletTargetLinks().setDirection(direction, &made, nullptr), 0);
}

void SyncRunTest::run(synctesting::TestSyncDelegate* delegate)
{
    result = SyncMain::performSyncOnLinks(folderKinds(), setup->walletTargetLinks().getAll(), delegate, setup, nullptr,
                                          passwords);
    // The caller gets what the run stores for the windows that show it later.
    EXPECT_EQ(static_cast<int>(result), SyncMain::lastSyncResult());
}

void SyncRunTest::knowPassword(const wchar_t* password)
{
    passwords = std::make_shared<TestPasswordCache>(QString::fromStdWString(home), password);
}

void SyncRunTest::linkAndCopyOut()
{
    knowPassword();
    link();
    synctesting::TestSyncDelegate first;
    first.createAnswers = {true};
    run(&first);
    ASSERT_EQ(result, SyncResult::Succeeded);
}

std::wstring SyncRunTest::lastSyncPath() const
{
    return Sync::makeSyncDataFolder(target->syncDataFolderName().toStdWString()) + L"/Home.wlt.lastsync";
}

} // namespace runtest
