#include "PhoneSyncSupport.h"

#include "base/PlatformFactory.h"
#include "base/UserDefaults.h"
#include "base/qt/ErrorObject.h"
#include "base/testing/PrivateHome.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/log/SyncQaLog.h"
#include "sync/run/SyncMain.h"
#include "sync/testing/TestSyncDelegate.h"
#include "synclocations/phone/FtpLocation.h"

#include <gtest/gtest.h>

#include <QFile>

namespace {

// Each test process has its own settings, sync log and sync data.
const PrivateHome g_privateHome;

} // namespace

namespace phonetest {

DBWallet::KeptPassword SecretPasswords::passwordForWallet(const QString&) const
{
    DBWallet::KeptPassword password;
    password.assign(L"secret");
    return password;
}

void linkTwoWay(SyncSetup& setup, const std::shared_ptr<Target>& target, const std::wstring& walletPath)
{
    ErrorObject error;
    WalletTargetLink made = setup.walletTargetLinks().createTargetLinkFromTarget(
        target, QString::fromStdWString(walletPath), nullptr, &error);
    ASSERT_TRUE(made.target) << error.localizedDescription().toStdString();
    ASSERT_EQ(setup.walletTargetLinks().setDirection(0, &made, nullptr), 0);
}

SyncResult runSync(const std::shared_ptr<SyncSetup>& setup, synctesting::TestSyncDelegate* delegate,
                   std::shared_ptr<Sync::SyncPasswordCache> passwords,
                   const std::shared_ptr<SyncDeviceFinder>& availableTargets)
{
    // The program's own views of "ftp:" folders.
    static const SyncLocationKinds kinds{.ftpViews = ftpFolderViews()};
    return SyncMain::performSyncOnLinks(kinds, setup->walletTargetLinks().getAll(), delegate, setup, availableTargets,
                                        std::move(passwords));
}

QString readSyncLog()
{
    QFile file(SyncMain::logPath());
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

std::string enableQaLogFile(bool enable)
{
    const std::unique_ptr<QSettings> defaults = cpplib::openUserDefaults();
    defaults->setValue(QStringLiteral("logSyncQaLog"), enable);
    defaults->setValue(QStringLiteral("writeLogToTandrel"), enable);
    defaults->sync();
    Sync::SyncQaLog::instance().refresh();
    const std::wstring folder =
        GetPlatform()->getFolderSystem()->folderPath(cpplib::FolderKind::SyncData, nullptr, true);
    return QString::fromStdWString(folder + L"/kestrin_log.txt").toStdString();
}

std::wstring ftpAddress(int port, const char* name, const char* user, const char* password)
{
    return QStringLiteral("ftp://%1:%2@127.0.0.1:%3/%4")
        .arg(QLatin1String(user), QLatin1String(password))
        .arg(port)
        .arg(QString::fromUtf8(name))
        .toStdWString();
}

} // namespace phonetest
