/*
 * Watches the main thread's event loop from a second thread and reports a pass that runs past a
 * threshold. On the main thread passStarted sets the deadline and releases m_processingStarted,
 * and passFinished releases m_processingFinished; watch() takes one of each per pass and treats a
 * finish missing at the deadline as a possible hang. A pass begins at the dispatcher's awake
 * signal or at the first event delivered after a block, and ends when the loop is about to block.
 * The delegate must outlive the watch, which stop() ends.
 */
#include "crashreport/client/NightjarAppHangDetector.h"

#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/model/NightjarRunContext.h"
#include "crashreport/model/NightjarSystemInfo.h"
#include "crashreport/support/NightjarLog.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <pthread.h>

namespace {

bool inForeground() { return nightjarRunContext ? nightjarRunContext->isForeground : NightjarIsApplicationActive(); }

// The detector watching the main thread, for the event hook.
std::atomic<NightjarAppHangDetector*> gDetector = nullptr;
pthread_t gMainThread;

// Every event delivered in the process passes here first: the first one on the main thread after
// its loop woke up starts a pass. (Glib's dispatcher signals "awake" only after it has dispatched.)
bool eventHook(void**)
{
    if (pthread_equal(pthread_self(), gMainThread)) {
        if (NightjarAppHangDetector* detector = gDetector.load())
            detector->eventDelivered();
    }
    return false;
}

} // namespace

NightjarAppHangDetector::NightjarAppHangDetector(Clock clock) : m_clock(std::move(clock)) {}

NightjarAppHangDetector::~NightjarAppHangDetector()
{
    // Signals and hook are cut off before stop(), so no pass is announced while the thread is
    // being joined.
    for (const QMetaObject::Connection& connection : m_connections)
        QObject::disconnect(connection);
    NightjarAppHangDetector* self = this;
    if (gDetector.compare_exchange_strong(self, nullptr))
        QInternal::unregisterCallback(QInternal::EventNotifyCallback, eventHook);
    stop();
}

void NightjarAppHangDetector::stop()
{
    if (!m_thread.joinable())
        return;
    // Set before both releases: the watcher may be waiting on either semaphore and must see the
    // flag when it wakes.
    m_shouldStop = true;
    m_processingStarted.release();
    m_processingFinished.release();
    m_thread.join();
}

std::chrono::steady_clock::time_point NightjarAppHangDetector::now() const
{
    return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

double NightjarAppHangDetector::thresholdSeconds(uint64_t appHangThresholdMillis)
{
    // 2500 gives 2.5 seconds; the fatal-only value is a marker, not a duration, and gets 2
    // seconds.
    return appHangThresholdMillis == NightjarConfiguration::AppHangThresholdFatalOnly
               ? 2.0
               : double(appHangThresholdMillis) / 1000.0;
}

void NightjarAppHangDetector::startWithDelegate(NightjarAppHangDetectorDelegate* delegate)
{
    if (m_started) {
        nightjarLog(NightjarLogLevel::Error, QStringLiteral("Attempted to call %1 more than once")
                                                 .arg(QStringLiteral("-[NJAppHangDetector startWithDelegate:]")));
        return;
    }
    const NightjarConfiguration& configuration = delegate->configuration();
    if (!configuration.enabledErrorTypes.appHangs || NightjarIsRunningInAppExtension() ||
        qEnvironmentVariableIsSet("XCTestConfigurationFilePath")) {
        return;
    }
    QAbstractEventDispatcher* dispatcher =
        QCoreApplication::instance() ? QAbstractEventDispatcher::instance(QCoreApplication::instance()->thread())
                                     : nullptr;
    if (!dispatcher)
        return;
    m_started = true;
    m_threshold = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::duration<double>(thresholdSeconds(configuration.appHangThresholdMillis())));
    m_delegate = delegate;
    // The pass running this start is the first one watched.
    m_deadline = (now() + m_threshold).time_since_epoch().count();
    m_processingStarted.release();
    m_processing = true;
    // Direct, because the slot must run inside the dispatcher's own signal; a queued call would
    // wait for the very loop being timed.
    m_connections.push_back(QObject::connect(
        dispatcher, &QAbstractEventDispatcher::aboutToBlock, dispatcher, [this] { passFinished(); },
        Qt::DirectConnection));
    m_connections.push_back(QObject::connect(
        dispatcher, &QAbstractEventDispatcher::awake, dispatcher, [this] { passStarted(); }, Qt::DirectConnection));
    // Takes the caller for the main thread, so the start must be made there. Both globals are set
    // before the hook that reads them is registered.
    gMainThread = pthread_self();
    gDetector = this;
    QInternal::registerCallback(QInternal::EventNotifyCallback, eventHook);
    m_thread = std::thread([this] { watch(); });
    // The watch ends with the event loop it watches: a process ending after its application object
    // is no hang, and the files a report needs may be gone by then.
    m_connections.push_back(QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [this] { stop(); }));
}

void NightjarAppHangDetector::eventDelivered()
{
    if (!m_processing)
        passStarted();
}

void NightjarAppHangDetector::passFinished()
{
    // A release with no pass open would leave a spare finish, and a later hang would pass for a
    // finished one.
    if (!m_processing)
        return;
    m_processingFinished.release();
    m_processing = false;
}

void NightjarAppHangDetector::passStarted()
{
    // Awake can come again without a block between; closing the open pass first keeps one finish
    // for each start.
    if (m_processing)
        m_processingFinished.release();
    // Stored before the release, so the watcher, once woken, does not read the deadline of an
    // earlier pass.
    m_deadline = (now() + m_threshold).time_since_epoch().count();
    m_processingStarted.release();
    m_processing = true;
}

void NightjarAppHangDetector::watch()
{
    // Linux keeps 15 characters of a thread's name: "com.nightjar.ap".
    pthread_setname_np(pthread_self(), "com.nightjar.app-hang-detector");
    const NightjarConfiguration& configuration = m_delegate->configuration();
    while (!m_shouldStop) {
        m_processingStarted.acquire();
        if (m_shouldStop)
            return;
        const std::chrono::steady_clock::time_point deadline{std::chrono::steady_clock::duration(m_deadline.load())};
        // With a 2 second threshold and a pass begun at 10, the deadline is 12: a watcher looking
        // at 10.5 waits up to 1.5 seconds, and a finish at 11 sends it on to the next pass.
        if (m_processingFinished.try_acquire_for(deadline - now()))
            continue;
        // Noticed more than a second late: the process was not running (the machine slept).
        if (now() - deadline > std::chrono::seconds(1) ||
            (!inForeground() && !configuration.reportBackgroundAppHangs)) {
            // The finish is still awaited, or it would be counted for the next pass.
            m_processingFinished.acquire();
            continue;
        }
        nightjarLog(NightjarLogLevel::Info, QStringLiteral("App hang detected"));
        const QDateTime date = QDateTime::currentDateTimeUtc();
        const QVariantMap systemInfo = NightjarSystemInfo::systemInfo(m_delegate->application());
        std::vector<NightjarThread> threads;
        // 0 captures all threads and marks the first as the reporting one; other values send the
        // main thread alone, or an empty list if it cannot be captured.
        if (configuration.sendThreads == 0) {
            threads = NightjarThread::allThreads(true, {});
            for (size_t i = 0; i < threads.size(); ++i)
                threads[i].setErrorReportingThread(i == 0);
        } else if (std::optional<NightjarThread> main = NightjarThread::mainThread()) {
            threads.push_back(std::move(*main));
        }
        m_delegate->appHangDetected(date, threads, systemInfo);
        m_processingFinished.acquire();
        // stop() releases this semaphore too; that is no end of the hang and is not told as one.
        if (m_shouldStop)
            return;
        nightjarLog(NightjarLogLevel::Info, QStringLiteral("App hang has ended"));
        m_delegate->appHangEnded();
    }
}
