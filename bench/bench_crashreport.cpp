// Capturing every thread of a process with 50 parked threads: suspend, read each saved context,
// walk at most 150 frames, resume. The time reported is the suspension window (first suspend to
// last resume), during which a handled error with thread capture stops the whole application.
// Goal: 5 ms or less.
//
// Also a throw and catch of a std::runtime_error through five frames with the C++ guard
// installed, beside the same without it: every C++ throw of the program pays the difference.
// Goal: 1.2 times the time without the guard or less.
//
// Leaving a breadcrumb on the calling thread at 10,000 breadcrumbs a second: every user action
// pays it. Goal: p99 50 us or less; the file-system queue drains the 10,000 within 5 s.
//
// The event loop's cost with the app-hang detector watching it: 1,000,000 posted events with and
// without it. Goal: 1.1 times the time without it or less.
//
// The reporter's start on the starting thread, with empty storage (goal 50 ms or less) and with 32
// stored events (goal 100 ms or less; the uploads run on their own threads), and a handled
// notifyError with thread capture in a process of 20 threads (goal 20 ms or less on the calling
// thread). The user waits on the first at every launch and on the second at every reported error.
// Each start is the first of a process of its own (this program started again), as at every
// launch: the first start of a process also describes every loaded object and sets up the run
// context, which later starts in the same process skip.
#include "BenchPrivateFolders.h"
#include "MedianTimeReporter.h"

#include "crashreport/capture/CaptureEngine.h"
#include "crashreport/capture/StackWalk.h"
#include "crashreport/capture/ThreadSuspension.h"
#include "crashreport/client/NightjarAppHangDetector.h"
#include "crashreport/client/NightjarBreadcrumbs.h"
#include "crashreport/client/NightjarClient.h"
#include "crashreport/model/NightjarConfiguration.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/support/NightjarSerialQueue.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

constexpr int kParkedThreads = 50;
constexpr int kMaximumFrames = 150;

std::atomic<int> gParked{0};
std::atomic<bool> gRelease{false};

__attribute__((noinline)) void park(int depth)
{
    if (depth > 0) {
        park(depth - 1);
        benchmark::ClobberMemory();
        return;
    }
    gParked.fetch_add(1);
    while (!gRelease.load(std::memory_order_relaxed))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

void CaptureAllThreads(benchmark::State& state)
{
    gParked = 0;
    gRelease = false;
    std::vector<std::thread> threads;
    for (int i = 0; i < kParkedThreads; ++i)
        threads.emplace_back([i] { park(10 + i % 20); });
    while (gParked.load() < kParkedThreads)
        std::this_thread::yield();

    nightjar::installThreadSuspension();
    std::vector<nightjar::ThreadId> ids(nightjar::kMaximumThreads);
    std::vector<uintptr_t> frames(kMaximumFrames);
    for (auto _ : state) {
        const int count = nightjar::listThreads(ids.data(), nightjar::kMaximumThreads);
        const auto start = std::chrono::steady_clock::now();
        nightjar::suspendThreads(ids.data(), count);
        for (int i = 0; i < count; ++i) {
            nightjar::MachineContext context;
            if (nightjar::suspendedThreadContext(ids[i], &context)) {
                benchmark::DoNotOptimize(nightjar::walkStack(context, frames.data(), 0, kMaximumFrames));
            }
        }
        nightjar::resumeThreads();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    gRelease = true;
    for (auto& thread : threads)
        thread.join();
}

__attribute__((noinline)) void throwThrough(int depth)
{
    if (depth == 0)
        throw std::runtime_error("benchmark");
    throwThrough(depth - 1);
    benchmark::ClobberMemory();
}

void throwAndCatch(benchmark::State& state)
{
    for (auto _ : state) {
        try {
            throwThrough(5);
        } catch (const std::runtime_error& error) {
            benchmark::DoNotOptimize(error.what());
        }
    }
}

void ThrowWithoutGuard(benchmark::State& state)
{
    nightjar::uninstallGuards(nightjar::CrashTypeAll);
    throwAndCatch(state);
}

void ThrowWithGuard(benchmark::State& state)
{
    nightjar::installGuards(nightjar::CrashTypeCPPException);
    throwAndCatch(state);
    nightjar::uninstallGuards(nightjar::CrashTypeAll);
}

void LeaveBreadcrumb(benchmark::State& state)
{
    constexpr int kBreadcrumbs = 10000;
    QTemporaryDir folder;
    NightjarConfiguration configuration(std::nullopt);
    NightjarBreadcrumbs store(configuration, folder.path());
    std::vector<double> latencies;
    double drainSeconds = 0;
    for (auto _ : state) {
        store.removeAllBreadcrumbs();
        NightjarFileSystemQueue().sync([] {});
        latencies.clear();
        const auto begin = std::chrono::steady_clock::now();
        for (int i = 0; i < kBreadcrumbs; ++i) {
            NightjarBreadcrumb breadcrumb;
            breadcrumb.message = QStringLiteral("Window Became Key");
            breadcrumb.metadata = {{QStringLiteral("title"), QStringLiteral("Wallet")}};
            const auto start = std::chrono::steady_clock::now();
            store.addBreadcrumb(std::move(breadcrumb));
            const auto end = std::chrono::steady_clock::now();
            latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
            // 10,000 a second.
            std::this_thread::sleep_until(begin + std::chrono::microseconds(100 * (i + 1)));
        }
        const auto drainStart = std::chrono::steady_clock::now();
        NightjarFileSystemQueue().sync([] {});
        drainSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - drainStart).count();
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count());
    }
    std::sort(latencies.begin(), latencies.end());
    state.counters["p99_us"] = latencies[latencies.size() * 99 / 100];
    state.counters["drain_after_last_s"] = drainSeconds;
    store.removeAllBreadcrumbs();
    NightjarFileSystemQueue().sync([] {});
}

QCoreApplication& application()
{
    static int argc = 1;
    static char name[] = "bench_crashreport";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

class HangDelegate : public NightjarAppHangDetectorDelegate {
public:
    HangDelegate() : m_configuration(std::nullopt) { m_configuration.setAppHangThresholdMillis(250); }
    const NightjarConfiguration& configuration() const override { return m_configuration; }
    const NightjarBundleInfo& application() const override { return m_application; }
    void appHangDetected(const QDateTime&, const std::vector<NightjarThread>&, const QVariantMap&) override {}
    void appHangEnded() override {}

private:
    NightjarConfiguration m_configuration;
    NightjarBundleInfo m_application;
};

void postAndProcessEvents()
{
    constexpr int kEvents = 1000000;
    QCoreApplication& app = application();
    int handled = 0;
    for (int i = 0; i < kEvents; ++i)
        QMetaObject::invokeMethod(
            &app, [&handled] { ++handled; }, Qt::QueuedConnection);
    while (handled < kEvents)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// One untimed round first: the first million events grow the heap and the event queue, which
// made whichever case ran first look twice as slow.
void postAndProcess(benchmark::State& state)
{
    postAndProcessEvents();
    for (auto _ : state)
        postAndProcessEvents();
}

void EventLoopWithoutHangDetector(benchmark::State& state) { postAndProcess(state); }

void EventLoopWithHangDetector(benchmark::State& state)
{
    application();
    HangDelegate delegate;
    NightjarAppHangDetector detector;
    detector.startWithDelegate(&delegate);
    postAndProcess(state);
}

NightjarConfiguration benchConfiguration()
{
    // Nothing installed in the benchmark's process and nothing sent: the start's own work.
    NightjarConfiguration configuration(QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"));
    configuration.autoDetectErrors = false;
    configuration.setEndpointsUnchecked({});
    return configuration;
}

// The argument that makes this program a start's own process.
const QString kFirstStartArgument = QStringLiteral("--first-start-with-stored-events=");

// In the start's own process: one start, its milliseconds on standard output.
int firstStartInThisProcess(int storedEvents)
{
    application();
    QTemporaryDir folder;
    auto locations = std::make_shared<NightjarFileLocations>(folder.path() + QStringLiteral("/v1"));
    for (int i = 0; i < storedEvents; ++i) {
        NightjarJSONWriteToFileAtomically({{QStringLiteral("exceptions"), QVariantList{}}},
                                          locations->events() + QStringLiteral("/%1.json").arg(i));
    }
    NightjarClient client(benchConfiguration(), locations);
    const auto start = std::chrono::steady_clock::now();
    client.start();
    std::printf("%.6f\n", std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    std::fflush(stdout);
    client.eventUploader().waitUntilIdle();
    NightjarFileSystemQueue().sync([] {});
    return 0;
}

// Milliseconds, or a negative number when the start's process failed.
double firstStartInItsOwnProcess(int storedEvents)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QCoreApplication::applicationFilePath(), {kFirstStartArgument + QString::number(storedEvents)});
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return -1;
    bool number = false;
    const double milliseconds = process.readAllStandardOutput().trimmed().toDouble(&number);
    return number ? milliseconds : -1;
}

void startReporter(benchmark::State& state, int storedEvents)
{
    application();
    for (auto _ : state) {
        const double milliseconds = firstStartInItsOwnProcess(storedEvents);
        if (milliseconds < 0) {
            state.SkipWithError("the start's process failed");
            break;
        }
        state.SetIterationTime(milliseconds / 1000);
    }
}

void StartWithEmptyStorage(benchmark::State& state) { startReporter(state, 0); }
void StartWith32StoredEvents(benchmark::State& state) { startReporter(state, 32); }

void NotifyErrorWithThreads(benchmark::State& state)
{
    application();
    gRelease = false;
    gParked = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < 19; ++i)
        threads.emplace_back([] { park(10); });
    while (gParked.load() < 19)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QTemporaryDir folder;
    NightjarClient client(benchConfiguration(),
                          std::make_shared<NightjarFileLocations>(folder.path() + QStringLiteral("/v1")));
    client.start();
    for (auto _ : state)
        client.notifyError(ErrorObject(QStringLiteral("BenchDomain"), 1));
    client.eventUploader().waitUntilIdle();
    gRelease = true;
    for (std::thread& thread : threads)
        thread.join();
}

} // namespace

BENCHMARK(StartWithEmptyStorage)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(StartWith32StoredEvents)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(NotifyErrorWithThreads)->Iterations(20)->Unit(benchmark::kMillisecond);
BENCHMARK(LeaveBreadcrumb)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(EventLoopWithoutHangDetector)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(EventLoopWithHangDetector)->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(CaptureAllThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ThrowWithoutGuard);
BENCHMARK(ThrowWithGuard);

namespace {

// One closing line: the figure, and the goal beside it (only what ran).
void printAgainstGoal(const char* what, double value, const char* unit, double goal)
{
    if (value > 0)
        std::printf("%s: %.3g %s (goal <= %g %s)\n", what, value, unit, goal, unit);
}

double ratio(double a, double b) { return a > 0 && b > 0 ? a / b : 0; }

} // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && QString::fromLocal8Bit(argv[1]).startsWith(kFirstStartArgument))
        return firstStartInThisProcess(QString::fromLocal8Bit(argv[1]).mid(kFirstStartArgument.size()).toInt());
    // The reporter keeps its user id in the settings: the starts' processes inherit these folders.
    const BenchPrivateFolders folders;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    MedianTimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    printAgainstGoal("Start with empty storage", reporter.time("StartWithEmptyStorage"), "ms", 50);
    printAgainstGoal("Start with 32 stored events", reporter.time("StartWith32StoredEvents"), "ms", 100);
    printAgainstGoal("Handled error with thread capture, 20 threads", reporter.time("NotifyErrorWithThreads"), "ms",
                     20);
    printAgainstGoal("Capture of 50 threads, suspension window", reporter.time("CaptureAllThreads"), "ms", 5);
    printAgainstGoal("Throw through the C++ guard / without it",
                     ratio(reporter.time("ThrowWithGuard"), reporter.time("ThrowWithoutGuard")), "x", 1.2);
    printAgainstGoal("Breadcrumb at 10,000 a second, p99", reporter.counter("LeaveBreadcrumb", "p99_us"), "us", 50);
    printAgainstGoal("The 10,000 breadcrumbs drained after the last",
                     reporter.counter("LeaveBreadcrumb", "drain_after_last_s"), "s", 5);
    printAgainstGoal("Event loop with the app-hang detector / without it",
                     ratio(reporter.time("EventLoopWithHangDetector"), reporter.time("EventLoopWithoutHangDetector")),
                     "x", 1.1);
    benchmark::Shutdown();
    return 0;
}
