// The reporter stops every other thread and walks their stacks by the unwind tables, whose lookups
// take the dynamic loader's lock. These runs keep the loader busy on other threads (loading and
// unloading a library, walking the loaded objects with the lock held) while one thread crashes or
// the main thread hangs. A run that deadlocks never ends by itself: each has a limit far beyond what
// a loaded machine takes, and is killed there.
#include "base/testing/ScratchFolder.h"
#include "crashreport/capture/TableUnwind.h"
#include "crashreport/reports/NightjarCutReport.h"
#include "crashreport/reports/NightjarThread.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/DeliveryTestKit.h"
#include "crashreport/tests/ProbeRun.h"
#include "crashreport/tests/ReportThreads.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <csignal>

namespace {

using crashreporttest::ProbeRun;

constexpr int kRunLimitSeconds = 240;

ProbeRun runWithTheLibrary(const char* mode, const ScratchFolder& home,
                           const std::vector<std::pair<QByteArray, QByteArray>>& environment = {})
{
    return crashreporttest::runProbe(mode, home.qtPath(), environment, CRASHREPORT_TEST_LIBRARY, false,
                                     kRunLimitSeconds);
}

// The run ended by the fault, leaving one report that the writer finished.
::testing::AssertionResult faultedWithOneWholeReport(const ProbeRun& run, QVariantMap* report)
{
    if (run.hung)
        return ::testing::AssertionFailure() << "the process froze";
    if (!WIFSIGNALED(run.status) || WTERMSIG(run.status) != SIGSEGV)
        return ::testing::AssertionFailure() << "status " << run.status;
    const QStringList names = QDir(run.reports).entryList({"CrashReport-*.json"}, QDir::Files);
    if (names.size() != 1)
        return ::testing::AssertionFailure() << names.size() << " reports";
    QFile file(run.reports + "/" + names[0]);
    if (!file.open(QIODevice::ReadOnly))
        return ::testing::AssertionFailure() << "unreadable report";
    const QByteArray text = NightjarWithoutUnfilledRoom(file.readAll());
    const std::optional<QVariantMap> parsed = NightjarJSONDictionaryFromData(text);
    if (!parsed || !NightjarReportHasEndMarker(text))
        return ::testing::AssertionFailure() << "the report was not finished: " << text.right(200).toStdString();
    *report = *parsed;
    return ::testing::AssertionSuccess();
}

// The function given first among the frames, called by crashProbeCaller right after it.
::testing::AssertionResult namesTheFaultAndItsCaller(const QVariantMap& thread, const char* function)
{
    const QStringList symbols = crashreporttest::backtraceSymbols(thread);
    const qsizetype at = symbols.indexOf(function);
    if (at >= 0 && symbols.value(at + 1) == "crashProbeCaller")
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << function
                                         << " then crashProbeCaller not in: " << symbols.join(", ").toStdString();
}

TEST(LoaderLock, ACrashWhileOtherThreadsAreInTheLoaderIsReportedWithEveryStack)
{
    // A thread walking the loaded objects holds the lock about half of the time: a round that
    // stopped it there and then waited for the lock would never end.
    for (int round = 0; round < 10; ++round) {
        ScratchFolder home;
        const ProbeRun run = runWithTheLibrary("segv-while-loading", home);
        QVariantMap report;
        ASSERT_TRUE(faultedWithOneWholeReport(run, &report)) << "round " << round;
        const QVariantMap crashed = crashreporttest::reportThread(report);
        EXPECT_EQ(crashed.value("name"), "probe-worker");
        EXPECT_TRUE(namesTheFaultAndItsCaller(crashed, "crashProbeSegv")) << "round " << round;
        for (const char* busy : {"probe-loader", "probe-lister"}) {
            EXPECT_FALSE(crashreporttest::backtraceSymbols(crashreporttest::reportThread(report, busy)).isEmpty())
                << busy << ", round " << round;
        }
    }
}

TEST(LoaderLock, ALockHeldForEverHoldsTheCrashUpOnlyUntilItsDeadline)
{
    // The thread holding the lock never gives it back: the report is written without the unwind
    // tables (by the frame records) once the handler has waited its time, and the process ends.
    ScratchFolder home;
    const ProbeRun run = runWithTheLibrary("segv-while-the-loader-is-held", home);
    QVariantMap report;
    ASSERT_TRUE(faultedWithOneWholeReport(run, &report));
    const QVariantMap crashed = crashreporttest::reportThread(report);
    EXPECT_EQ(crashed.value("name"), "probe-worker");
    EXPECT_TRUE(namesTheFaultAndItsCaller(crashed, "crashProbeSegv"));
    EXPECT_EQ(report.value("crash").toMap().value("error").toMap().value("signal").toMap().value("name"), "SIGSEGV");
}

TEST(LoaderLock, ACrashOfTheThreadHoldingTheLoadersLockIsReported)
{
    const struct {
        const char* mode;
        const char* function; // the faulting function
        const char* below;    // an exported function of the probe below it
    } cases[] = {{"segv-walking-loaded-objects", "crashProbeSegv", "crashProbeCaller"},
                 {"segv-loading", "crashreportTestLibraryLoaded", "main"}};
    for (const auto& c : cases) {
        ScratchFolder home;
        const ProbeRun run = runWithTheLibrary(c.mode, home);
        QVariantMap report;
        ASSERT_TRUE(faultedWithOneWholeReport(run, &report)) << c.mode;
        const QStringList symbols = crashreporttest::backtraceSymbols(crashreporttest::reportThread(report));
        const qsizetype at = symbols.indexOf(c.function);
        EXPECT_GE(at, 0) << c.mode << ": " << symbols.join(", ").toStdString();
        EXPECT_GT(symbols.indexOf(c.below), at) << c.mode << ": " << symbols.join(", ").toStdString();
    }
}

TEST(LoaderLock, TheHangDetectorSamplesWhileAnotherThreadIsInTheLoader)
{
    ScratchFolder home;
    crashreporttest::FakeService service;
    const QString configPath = home.qtPath() + "/nightjar.json";
    ASSERT_TRUE(NightjarJSONWriteToFileAtomically(
        QVariantMap{
            {"apiKey", crashreporttest::kApiKey},
            {"endpoints", QVariantMap{{"notify", service.url("/notify")}, {"sessions", service.url("/sessions")}}},
            {"appHangThresholdMillis", 250},
            {"sendThreads", "always"}},
        configPath));
    const ProbeRun run = crashreporttest::runProbe("hangs-while-loading", home.qtPath() + "/data",
                                                   {{"KESTRIN_CRASH_CONFIG", configPath.toUtf8()}},
                                                   CRASHREPORT_TEST_LIBRARY, false, kRunLimitSeconds);
    ASSERT_FALSE(run.hung) << "a sample froze the process";
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(run.output.contains("12 hangs detected and ended\n")) << run.output.toStdString();
}

// A thread walking its own stack by the tables (as one ending by std::terminate does) while the
// threads are sampled, the loader busy: libunwind holds its cache's lock while it looks tables up
// through the loader. Taking the two locks in another order than the sample does froze both.
TEST(LoaderLock, AThreadWalkingItsOwnStackNeverFreezesASample)
{
    ScratchFolder home;
    const ProbeRun run = runWithTheLibrary("own-walks-while-sampling", home);
    ASSERT_FALSE(run.hung) << "a sample froze the process";
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.status;
    EXPECT_TRUE(run.output.contains("400 samples taken\n")) << run.output.toStdString();
}

} // namespace
