#include "sync/run/SyncMain.h"

#include "base/PlatformFactory.h"
#include "base/UserDefaults.h"
#include "base/posix/BlockRunner.h"
#include "sync/DebugFlags.h"
#include "sync/Log.h"
#include "sync/MessageBoxes.h"
#include "sync/PasswordPrompter.h"
#include "sync/StepCounter.h"
#include "sync/SyncDelegate.h"
#include "sync/SyncDriver.h"
#include "sync/SyncException.h"
#include "sync/SyncLogPlaces.h"
#include "sync/SyncPasswordCache.h"
#include "sync/SyncProgress.h"
#include "sync/SyncQaLog.h"
#include "sync/SyncSetup.h"
#include "sync/TandrelSyncContext.h"
#include "sync/Target.h"

#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

namespace {

// What the run and its progress thread share; the thread may still be asleep when the run returns.
struct RunShared {
    Sync::SharedStepCounter steps = std::make_shared<Sync::StepCounter>();
    std::atomic<bool> cancelled{false};
    // Guarded by reportMutex together with the delegate's use: once the run has set it, the
    // delegate (which the run's caller may then destroy) is never called from the thread again.
    bool stop = false;
    std::mutex reportMutex;
};

void startProgressReporter(const std::shared_ptr<RunShared>& shared, Sync::SyncDelegate* delegate)
{
    platformlibposix::BlockRunner::runBlockInBackground([shared, delegate] {
        for (;;) {
            {
                std::lock_guard lock(shared->reportMutex);
                if (shared->stop)
                    return;
                const int value = Sync::nextProgressValue(*shared->steps);
                if (delegate)
                    shared->cancelled = delegate->reportProgress(value);
            }
            std::this_thread::sleep_for(std::chrono::nanoseconds(250'000'000));
        }
    });
}

void stopProgressReporter(RunShared& shared)
{
    std::lock_guard lock(shared.reportMutex);
    shared.stop = true;
}

// Stops the progress thread also when an exception leaves the run.
class ReporterStop {
public:
    explicit ReporterStop(RunShared& shared) : m_shared(shared) {}
    ~ReporterStop() { stopProgressReporter(m_shared); }

private:
    RunShared& m_shared;
};

Sync::SyncLinkList linkRecords(const std::vector<WalletTargetLink>& links)
{
    Sync::SyncLinkList records;
    for (const WalletTargetLink& link : links) {
        Sync::SyncLinkInfo record;
        record.syncDataFolderName = link.target->syncDataFolderName().toStdWString();
        record.walletPath = link.walletPath.toStdWString();
        record.direction = static_cast<uint32_t>(link.direction);
        record.location = link.target->location().toStdWString();
        record.syncLocation = link.target->syncLocation();
        record.kind = record.syncLocation ? record.syncLocation->getKind() : 0;
        record.link = &link;
        record.name = link.target->name().toStdWString();
        records.push_back(std::move(record));
    }
    return records;
}

void preloadPasswords(Sync::SLDATPasswordPrompter& prompter)
{
    const std::shared_ptr<Sync::SyncPasswordCache> cache = Sync::syncPasswordCache();
    if (!cache)
        return;
    for (const QString& path : cache->walletPaths()) {
        const DBWallet::KeptPassword password = cache->passwordForWallet(path);
        prompter.preload(QFileInfo(path).completeBaseName().toStdWString().c_str(), password.c_str());
    }
}

} // namespace

void SyncMain::performSyncOnLinks(const std::vector<WalletTargetLink>& links, Sync::SyncDelegate* delegate,
                                  const std::shared_ptr<SyncSetup>& setup,
                                  const std::shared_ptr<AvailableTargets>& availableTargets)
{
    Sync::reloadDebugFlags();
    if (delegate)
        delegate->reportProgress(0);
    Sync::SyncQaLog::instance().refresh();
    Sync::Log log;
    log.setPath(logPath().toStdWString().c_str());
    log.setFallbackPaths(Sync::logFallbackPaths());
    Sync::SyncLinkList records = linkRecords(links);

    const auto shared = std::make_shared<RunShared>();
    shared->steps->total = Sync::countSyncSteps(records);
    Sync::DelegateMessageBoxes messageBoxes(delegate, shared->steps);
    Sync::PasswordPrompter prompter(delegate);
    preloadPasswords(prompter);
    Sync::setCurrentRunTargets(
        {Sync::ObjectHolder<AvailableTargets>(availableTargets), Sync::ObjectHolder<SyncSetup>(setup)});

    bool endedByException = false;
    {
        ReporterStop reporterStop(*shared);
        startProgressReporter(shared, delegate);
        try {
            Sync::runSyncDriver(records, shared->cancelled, log, &messageBoxes, *shared->steps, &prompter);
        } catch (const Sync::SyncException& exception) {
            log.logException(exception);
            endedByException = true;
        }
    }
    // The progress thread is stopped before the final 100, so no older value can follow it.
    const Sync::SyncResult result =
        Sync::syncResultCode(log.hasWarnings(), log.hasErrors(), shared->cancelled, endedByException);
    if (delegate && !endedByException)
        delegate->reportProgress(100);

    for (const Sync::SyncLinkInfo& record : records) {
        if (record.state != Sync::kLinkSkipped || !record.link || !setup)
            continue;
        WalletTargetLink link = *record.link;
        setup->walletTargetLinks().setDirection(3, &link, nullptr);
    }
    if (setup)
        setup->save();
    const std::unique_ptr<QSettings> settings = cpplib::openUserDefaults();
    settings->setValue(lastSyncDateKey, QDateTime::currentDateTime());
    settings->setValue(lastSyncResultKey, static_cast<int>(result));
}

QString SyncMain::logPath()
{
    cpplib::TCRefPtr<cpplib::FolderSystem> folders = GetPlatform()->getFolderSystem();
    QString folder =
        QString::fromStdWString(folders ? folders->folderPath(cpplib::FolderKind::SyncData, nullptr, true) : L"");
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
    if (time)
        Sync::TandrelSyncContext::instance().setSoftwareUpdateTime(time->nowSeconds());
}

CurrentRunTargets SyncMain::currentRunTargets() { return Sync::currentRunTargets(); }
