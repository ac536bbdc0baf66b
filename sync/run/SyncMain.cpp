/*
 * Entry points that hold no state of their own: a run is built, performed and dropped within one
 * call, and its date and result are read back from the user defaults, under the keys SyncRun
 * stores them with. The log's place is worked out anew at each question.
 */
#include "sync/run/SyncMain.h"

#include "base/PlatformFactory.h"
#include "base/UserDefaults.h"
#include "sync/locations/RunTargets.h"
#include "sync/log/SyncLogPlaces.h"
#include "sync/log/TandrelSyncContext.h"
#include "sync/run/SyncRun.h"

SyncResult SyncMain::performSyncOnLinks(const SyncLocationKinds& locations, std::vector<WalletTargetLink> links,
                                        Sync::SyncDelegate* delegate, std::shared_ptr<SyncSetup> setup,
                                        std::shared_ptr<SyncDeviceFinder> availableTargets,
                                        std::shared_ptr<Sync::SyncPasswordCache> passwords)
{
    // The run keeps the locations by reference, so they must live until perform returns; the links
    // and shared pointers are moved into it.
    SyncRun run(
        {locations, std::move(links), delegate, std::move(setup), std::move(availableTargets), std::move(passwords)});
    return run.perform();
}

QString SyncMain::logPath()
{
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    QString folder =
        QString::fromStdWString(folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, true) : L"");
    // The slash is added only when missing: both "/d/Tandrel" and "/d/Tandrel/" give
    // "/d/Tandrel/KestrinSyncLog.html".
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder + QStringLiteral("KestrinSyncLog.html");
}

QString SyncMain::currentLogPath() { return QString::fromStdWString(Sync::currentLogPath(logPath().toStdWString())); }

QDateTime SyncMain::lastSyncDateTime() { return cpplib::openUserDefaults()->value(lastSyncDateKey).toDateTime(); }

int SyncMain::lastSyncResult() { return cpplib::openUserDefaults()->value(lastSyncResultKey, 0).toInt(); }

void SyncMain::forceFtpTransferTimeout(bool force) { Sync::forceFtpTransferTimeout(force); }

bool SyncMain::isFtpTransferTimeoutForced() { return Sync::isFtpTransferTimeoutForced(); }

void SyncMain::onSoftwareUpdate()
{
    cpplib::TCRefPtr<cpplib::TimeSystem> time = GetPlatform()->getTimeSystem();
    // Without a time system the context keeps the update time it had.
    if (time)
        Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(time->nowSeconds());
}
