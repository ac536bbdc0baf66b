/*
 * Tests the hang detector against a real event loop: blockingPass stalls the main thread for
 * longer than the 250 ms threshold, and a recording delegate counts the hangs that begin and end.
 * The fixture supplies a run context of its own, so that each test can decide whether the app is
 * in the foreground. Waits are tied to conditions where a hang is expected, as a loaded machine
 * may delay the detector.
 */
#include "crashreport/client/NightjarAppHangDetector.h"

#include "base/testing/EventLoopTesting.h"
#include "crashreport/capture/NightjarRunContextRecord.h"
#include "crashreport/model/NightjarBundle.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/tests/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using crashreporttest::LogCapture;
using namespace std::chrono_literals;

// Stands in for the client and keeps what the detector reports. The results are atomic so that
// they can be written on one thread while the test reads them on another.
class RecordingDelegate : public NightjarAppHangDetectorDelegate {
public:
    explicit RecordingDelegate(uint64_t thresholdMillis) : m_configuration(std::nullopt)
    {
        m_configuration.setAppHangThresholdMillis(thresholdMillis);
    }
    const NightjarConfiguration& configuration() const override { return m_configuration; }
    const NightjarBundleInfo& application() const override { return m_application; }
    void appHangDetected(const QDateTime&, const std::vector<NightjarThread>& threads, const QVariantMap& info) override
    {
        threadCount = int(threads.size());
        firstIsReporting = !threads.empty() && threads[0].errorReportingThread();
        hadSystemInfo = info.contains("system_name");
        // Counted last: a test that sees detected reach 1 can rely on the thread and system fields
        // being set already.
        ++detected;
    }
    void appHangEnded() override { ++ended; }

    NightjarConfiguration m_configuration;
    NightjarBundleInfo m_application;
    std::atomic<int> detected = 0;
    std::atomic<int> ended = 0;
    std::atomic<int> threadCount = 0;
    std::atomic<bool> firstIsReporting = false;
    std::atomic<bool> hadSystemInfo = false;
};

// One event-loop pass that blocks the main thread for the time given, or (with a condition) until
// the condition holds: a detector's watchdog may start late on a loaded machine, and a pass that
// ended before it looked would be no hang.
void blockingPass(std::chrono::milliseconds duration, const std::function<void()>& before = {},
                  const std::function<bool()>& until = {})
{
    bool done = false;
    // The timer puts the stall inside an event-loop pass, which is what the detector measures;
    // sleeping directly in the test would be outside the loop.
    QTimer::singleShot(0, [&] {
        if (before)
            before();
        const auto start = std::chrono::steady_clock::now();
        // Ten seconds bound the wait for the condition, so a detector that never reports makes the
        // test fail and not hang.
        const auto cap = start + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < start + duration ||
               (until && !until() && std::chrono::steady_clock::now() < cap))
            std::this_thread::sleep_for(5ms);
        done = true;
    });
    // A failed assertion leaves just this helper, and the calling test goes on.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return done; }));
    // Further passes give the detector the chance to notice that the stall is over.
    kestrintesting::runEventsFor(100);
}

// Every hang that was detected has ended, and there was one.
bool allHangsEnded(const RecordingDelegate& delegate)
{
    // ended is read before detected, so a hang that begins between the two reads makes them differ
    // and the caller keeps waiting.
    const int ended = delegate.ended;
    return ended >= 1 && ended == delegate.detected;
}

// Points the global run context at a record owned by the test and puts the old pointer back
// afterwards. Detectors are local to the test bodies, so they are gone before TearDown runs.
class AppHangDetector : public ::testing::Test {
protected:
    void SetUp() override
    {
        kestrintesting::ensureQtApplication();
        record.isForeground = true;
        saved = nightjarRunContext;
        nightjarRunContext = &record;
    }
    void TearDown() override { nightjarRunContext = saved; }

    NightjarRunContext record{};
    NightjarRunContext* saved = nullptr;
};

TEST_F(AppHangDetector, ALongPassIsOneHangThatEnds)
{
    LogCapture log;
    // Declared before the detector and so destroyed after it, which keeps the pointer given to
    // startWithDelegate valid for the detector's whole life.
    RecordingDelegate delegate(250);
    NightjarAppHangDetector detector;
    detector.startWithDelegate(&delegate);
    ASSERT_TRUE(detector.isRunning());
    blockingPass(300ms, {}, [&] { return delegate.detected >= 1; });
    // One, unless a loaded machine stalled another pass past the threshold too.
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return allHangsEnded(delegate); }));
    EXPECT_GT(delegate.threadCount, 1) << "every thread, as sendThreads is 0";
    EXPECT_TRUE(delegate.firstIsReporting);
    EXPECT_TRUE(delegate.hadSystemInfo);
    // Just the first two lines are compared, because a second hang on a slow machine would log
    // more of them.
    EXPECT_EQ(log.lines().mid(0, 2),
              (QStringList{"[Nightjar] [INFO] App hang detected", "[Nightjar] [INFO] App hang has ended"}));

    // The detector is started already, so this call is expected to do no more than log the error.
    detector.startWithDelegate(&delegate);
    EXPECT_TRUE(log.lines().contains(
        "[Nightjar] [ERROR] Attempted to call -[NJAppHangDetector startWithDelegate:] more than once"));
}

TEST_F(AppHangDetector, ATimeOutNoticedLateIsNoHang)
{
    std::atomic<int64_t> jump = 0;
    RecordingDelegate delegate(250);
    // The detector gets a clock the test can move. blockingPass still uses the real one, so the
    // stall itself lasts about 300 ms.
    NightjarAppHangDetector detector(
        [&jump] { return std::chrono::steady_clock::now() + std::chrono::milliseconds(jump.load()); });
    detector.startWithDelegate(&delegate);
    // The clock leaps 2 s as the pass begins, so the detector finds itself far beyond the 250 ms
    // limit when it next looks. Such a late wake-up must not be taken for a hang.
    blockingPass(300ms, [&jump] { jump = 2000; }); // the machine "slept" during the pass
    kestrintesting::runEventsFor(100);
    EXPECT_EQ(delegate.detected, 0);
    EXPECT_EQ(delegate.ended, 0);
}

TEST_F(AppHangDetector, InTheBackgroundOnlyWhenAsked)
{
    LogCapture log;
    record.isForeground = false;
    {
        RecordingDelegate quiet(250);
        NightjarAppHangDetector detector;
        detector.startWithDelegate(&quiet);
        // No condition is passed, since no hang is expected and waiting for one would use up the
        // ten seconds.
        blockingPass(300ms);
        EXPECT_EQ(quiet.detected, 0);
    }
    RecordingDelegate reporting(250);
    reporting.m_configuration.reportBackgroundAppHangs = true;
    reporting.m_configuration.sendThreads = 2;
    NightjarAppHangDetector detector;
    detector.startWithDelegate(&reporting);
    blockingPass(300ms, {}, [&] { return reporting.detected >= 1; });
    ASSERT_TRUE(kestrintesting::runEventsUntil([&] { return allHangsEnded(reporting); }));
    EXPECT_EQ(reporting.threadCount, 1) << "sendThreads 2: only the main thread";
    EXPECT_TRUE(reporting.firstIsReporting);
}

TEST_F(AppHangDetector, WhenItDoesNotStart)
{
    // The largest signed 32-bit number is a special setting that gives 2 seconds; an ordinary one
    // such as 250 is divided by 1000.
    EXPECT_EQ(NightjarAppHangDetector::thresholdSeconds(2147483647), 2.0);
    EXPECT_EQ(NightjarAppHangDetector::thresholdSeconds(250), 0.25);

    RecordingDelegate off(250);
    off.m_configuration.enabledErrorTypes.appHangs = false;
    NightjarAppHangDetector disabled;
    disabled.startWithDelegate(&off);
    EXPECT_FALSE(disabled.isRunning());

    // XCTest sets this variable for the processes it runs, and the detector is expected to stay
    // off there. It is removed right after the start, before the check, so that detectors in later
    // tests are not affected.
    qputenv("XCTestConfigurationFilePath", "/tmp/x");
    RecordingDelegate on(250);
    NightjarAppHangDetector underTest;
    underTest.startWithDelegate(&on);
    qunsetenv("XCTestConfigurationFilePath");
    EXPECT_FALSE(underTest.isRunning());
}

} // namespace
