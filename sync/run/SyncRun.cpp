#include "sync/run/SyncRun.h"

#include "base/UserDefaults.h"
#include "sync/delegate/StepCounter.h"
#include "sync/delegate/SyncDelegate.h"
#include "sync/driver/SyncProgress.h"
#include "sync/locations/RunTargets.h"
#include "sync/locations/SyncLocationKinds.h"
#include "sync/locations/Target.h"
#include "sync/log/DebugFlags.h"
#include "sync/log/SyncException.h"
#include "sync/log/SyncLogPlaces.h"
#include "sync/log/SyncQaLog.h"
#include "sync/passwords/SyncPasswordCache.h"
#include "sync/run/SyncMain.h"
#include "sync/setup/SyncSetup.h"

#include <QDateTime>
#include <QFileInfo>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

struct SyncRun::Shared {
    Sync::SharedStepCounter steps = std::make_shared<Sync::StepCounter>();
    std::atomic<bool> cancelled{false};
    // Guarded by reportMutex together with the delegate's use: once the run has set it, the
    // delegate is never called from the progress thread again.
    bool stop = false;
    std::mutex reportMutex;
};

namespace {

// Reports progress a few times a second while the run works. Joined when the run ends: no thread
// of a run outlives it (a process that forks after a run must not copy a thread caught inside the
// allocator).
class ProgressReporter {
public:
    ProgressReporter(SyncRun::Shared& shared, Sync::SyncDelegate* delegate)
        : m_shared(shared), m_thread([this, delegate] { report(delegate); })
    {}
    // Also when an exception leaves the run.
    ~ProgressReporter()
    {
        {
            std::lock_guard lock(m_shared.reportMutex);
            m_shared.stop = true;
        }
        m_stopped.notify_all();
        m_thread.join();
    }
    ProgressReporter(const ProgressReporter&) = delete;
    ProgressReporter& operator=(const ProgressReporter&) = delete;

private:
    void report(Sync::SyncDelegate* delegate)
    {
        std::unique_lock lock(m_shared.reportMutex);
        while (!m_shared.stop) {
            const int value = Sync::nextProgressValue(*m_shared.steps);
            if (delegate)
                m_shared.cancelled = delegate->reportProgress(value);
            m_stopped.wait_for(lock, std::chrono::milliseconds(250), [this] { return m_shared.stop; });
        }
    }

    SyncRun::Shared& m_shared;
    std::condition_variable m_stopped;
    std::thread m_thread; // last: started once the members it reads exist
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

} // namespace

SyncRun::SyncRun(Inputs inputs)
    : m_inputs(std::move(inputs)), m_records(linkRecords(m_inputs.links)), m_shared(std::make_shared<Shared>()),
      m_messageBoxes(m_inputs.delegate, m_shared->steps), m_prompter(m_inputs.delegate)
{}

SyncRun::~SyncRun() = default;

SyncResult SyncRun::perform()
{
    Sync::reloadDebugFlags();
    if (m_inputs.delegate)
        m_inputs.delegate->reportProgress(0);
    Sync::SyncQaLog::instance().refresh();
    m_log.setPath(SyncMain::logPath().toStdWString().c_str());
    m_log.setFallbackPaths(Sync::logFallbackPaths());
    m_shared->steps->total = Sync::countSyncSteps(m_records);
    preloadPasswords();
    const Sync::RunLocations run{
        m_inputs.locations.ftpViews,
        {Sync::ObjectHolder<SyncDeviceFinder>(m_inputs.deviceFinder), Sync::ObjectHolder<SyncSetup>(m_inputs.setup)}};

    bool endedByException = false;
    {
        ProgressReporter reporter(*m_shared, m_inputs.delegate);
        try {
            Sync::runSyncDriver(m_records, run, m_shared->cancelled, m_log, &m_messageBoxes, *m_shared->steps,
                                &m_prompter);
        } catch (const Sync::SyncException&) {
            // The driver logged it with the run's lines.
            endedByException = true;
        }
    }
    // The progress thread is stopped before the final 100, so no older value can follow it. The
    // result is the one the log's result line was written from.
    const SyncResult result = m_log.runResult().value_or(SyncResult::Failed);
    if (m_inputs.delegate && !endedByException)
        m_inputs.delegate->reportProgress(100);
    switchOffSkippedLinks();
    store(result);
    return result;
}

void SyncRun::preloadPasswords()
{
    if (!m_inputs.passwords)
        return;
    for (const QString& path : m_inputs.passwords->walletPaths()) {
        const DBWallet::KeptPassword password = m_inputs.passwords->passwordForWallet(path);
        m_prompter.preload(QFileInfo(path).completeBaseName().toStdWString().c_str(), password.c_str());
    }
}

void SyncRun::switchOffSkippedLinks()
{
    if (!m_inputs.setup)
        return;
    for (const Sync::SyncLinkInfo& record : m_records) {
        if (record.state != Sync::kLinkSkipped || !record.link)
            continue;
        WalletTargetLink link = *record.link;
        m_inputs.setup->walletTargetLinks().setDirection(3, &link, nullptr, true);
    }
    m_inputs.setup->save();
}

// The last run's date and result stay in the settings for the windows that show them later.
void SyncRun::store(SyncResult result)
{
    const std::unique_ptr<QSettings> settings = cpplib::openUserDefaults();
    settings->setValue(SyncMain::lastSyncDateKey, QDateTime::currentDateTime());
    settings->setValue(SyncMain::lastSyncResultKey, static_cast<int>(result));
}
