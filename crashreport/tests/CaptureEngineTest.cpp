#include "crashreport/capture/CaptureEngine.h"
#include "base/testing/ScratchFolder.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/client/NightjarCaptureEngine.h"
#include "crashreport/reports/NightjarCrashDoctor.h"
#include "crashreport/reports/NightjarCrashReportFixup.h"
#include "crashreport/reports/NightjarCutReport.h"
#include "crashreport/reports/NightjarEvent.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/ChildProcess.h"
#include "crashreport/tests/LogCapture.h"
#include "crashreport/tests/ProbeRun.h"
#include "crashreport/tests/ReportThreads.h"
#include "rest/JSONParser.h"
#include "rest/RecordValue.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using crashreporttest::backtraceSymbols;
using crashreporttest::ProbeRun;
using crashreporttest::runProbe;

QStringList reportsIn(const QString& folder, const char* prefix)
{
    return QDir(folder).entryList({QString(prefix) + "-*.json"}, QDir::Files);
}

bool pythonParses(const QString& path)
{
    const std::string command =
        "/usr/bin/python3 -c 'import json,sys; json.load(open(sys.argv[1], encoding=\"utf-8\"))' '" +
        path.toStdString() + "'";
    return system(command.c_str()) == 0;
}

QVariantMap crashedThread(const QVariantMap& report) { return crashreporttest::reportThread(report); }

struct Expected {
    const char* mode;
    int signal;
    const char* function; // the probe's function that crashes; crashProbeCaller called it
    QVariantMap error;    // members the error object must have
};

// Where the probe crashes: on its main thread, on a second thread, or inside the main thread's
// event loop, called by Qt's dispatch of a timer.
enum class Placement { MainThread, SecondThread, EventDispatch };

const char* placementArgument(Placement placement)
{
    switch (placement) {
    case Placement::SecondThread: return "--on-thread";
    case Placement::EventDispatch: return "--in-event";
    default: return nullptr;
    }
}

// The crashing function and, right after it, its caller: the probe's own frames, whatever the
// libraries in between (the C library, Qt) keep of frame pointers. Of a recursion, the outermost.
::testing::AssertionResult namesFunctionAndCaller(const QStringList& symbols, const char* function)
{
    const qsizetype at = symbols.lastIndexOf(function);
    if (at >= 0 && symbols.value(at + 1) == "crashProbeCaller")
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << function
                                         << " then crashProbeCaller not in: " << symbols.join(", ").toStdString();
}

class CrashProbe : public ::testing::TestWithParam<std::tuple<Expected, Placement>> {};

TEST_P(CrashProbe, LeavesOneReportNamingTheFunctionAndItsCaller)
{
    const auto& [expected, placement] = GetParam();
    ScratchFolder home;
    const ProbeRun run = runProbe(expected.mode, home.qtPath(), {}, placementArgument(placement));
    ASSERT_TRUE(WIFSIGNALED(run.status)) << expected.mode << " status " << run.status;
    EXPECT_EQ(WTERMSIG(run.status), expected.signal) << expected.mode;
    EXPECT_EQ(run.output.trimmed(), "installed 6");

    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1) << expected.mode;
    EXPECT_TRUE(QRegularExpression("^CrashReport-[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\.json$")
                    .match(reports[0])
                    .hasMatch());
    const QString path = run.reports + "/" + reports[0];
    EXPECT_TRUE(pythonParses(path)) << expected.mode;
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(path);
    ASSERT_TRUE(report) << expected.mode;
    EXPECT_EQ(report->value("report").toMap().value("type"), "standard");

    const QVariantMap error = report->value("crash").toMap().value("error").toMap();
    for (auto it = expected.error.constBegin(); it != expected.error.constEnd(); ++it) {
        EXPECT_EQ(error.value(it.key()), it.value()) << expected.mode << " " << it.key().toStdString();
    }
    const QVariantMap crashed = crashedThread(*report);
    const QStringList symbols = backtraceSymbols(crashed);
    EXPECT_TRUE(namesFunctionAndCaller(symbols, expected.function)) << expected.mode;
    if (placement == Placement::SecondThread) {
        EXPECT_EQ(crashed.value("name"), "probe-worker");
    }
    // Below the event dispatch, through QtCore, down to the program's entry.
    if (placement == Placement::EventDispatch) {
        EXPECT_TRUE(symbols.mid(symbols.lastIndexOf("crashProbeCaller")).contains("main"))
            << symbols.join(", ").toStdString();
    }

    const std::optional<QVariantMap> state =
        NightjarJSONDictionaryFromFile(run.reports + "/crash_probe-CrashState.json");
    ASSERT_TRUE(state);
    EXPECT_EQ(*state, (QVariantMap{{"version", 1}, {"crashedLastLaunch", true}}));
}

QVariantMap signalError(int number, const char* name, int code, const char* codeName)
{
    QVariantMap signal{{"signal", number}, {"name", name}, {"code", code}};
    if (codeName)
        signal.insert("code_name", codeName);
    return {{"type", "signal"}, {"signal", signal}};
}

QVariantMap cppError(const char* name, const char* reason)
{
    return {{"type", "cpp_exception"}, {"cpp_exception", QVariantMap{{"name", name}}}, {"reason", reason}};
}

QVariantMap nullPointerError()
{
    QVariantMap error = signalError(11, "SIGSEGV", 1, "SEGV_MAPERR");
    error.insert("address", 0);
    return error;
}

const Expected kModes[] = {
    {"segv", SIGSEGV, "crashProbeSegv", nullPointerError()},
    // A function without a frame record of its own: its caller is found by the unwind tables.
    {"leaf", SIGSEGV, "crashProbeFramelessLeaf", nullPointerError()},
    {"fpe", SIGFPE, "crashProbeFpe", signalError(SIGFPE, "SIGFPE", 1, "FPE_INTDIV")},
    {"bus", SIGBUS, "crashProbeBus", signalError(SIGBUS, "SIGBUS", 2, "BUS_ADRERR")},
    {"ill", SIGILL, "crashProbeIll", QVariantMap{{"type", "signal"}}},
    // abort() raises its signal inside the C library, which keeps no frame pointers.
    {"abrt", SIGABRT, "crashProbeAbort", signalError(SIGABRT, "SIGABRT", -6, "SI_TKILL")},
    {"trap", SIGTRAP, "crashProbeTrap", QVariantMap{{"type", "signal"}}},
    {"overflow", SIGSEGV, "crashProbeOverflow", QVariantMap{{"type", "signal"}}},
    // The report keeps the mangled type name; events demangle it.
    {"cpp-exception", SIGABRT, "crashProbeThrowRuntimeError", cppError("St13runtime_error", "boom")},
    {"cpp-int", SIGABRT, "crashProbeThrowInt", cppError("i", "42")},
    {"terminate", SIGABRT, "crashProbeTerminate",
     cppError("std::terminate", "throw may have been called without an exception")},
    {"vector-at", SIGABRT, "crashProbeVectorAt",
     QVariantMap{{"type", "cpp_exception"}, {"cpp_exception", QVariantMap{{"name", "St12out_of_range"}}}}},
};

// Under Qt's dispatch: the kinds whose walks used to stop in QtCore or the C library.
const Expected kDispatchedModes[] = {kModes[0], kModes[5], kModes[8], kModes[10]};

std::string caseName(const ::testing::TestParamInfo<std::tuple<Expected, Placement>>& info)
{
    std::string name = std::get<0>(info.param).mode;
    for (char& c : name) {
        if (c == '-')
            c = '_';
    }
    switch (std::get<1>(info.param)) {
    case Placement::SecondThread: return name + "_on_a_second_thread";
    case Placement::EventDispatch: return name + "_in_an_event";
    default: return name;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CrashProbe,
                         ::testing::Combine(::testing::ValuesIn(kModes),
                                            ::testing::Values(Placement::MainThread, Placement::SecondThread)),
                         caseName);
INSTANTIATE_TEST_SUITE_P(Dispatched, CrashProbe,
                         ::testing::Combine(::testing::ValuesIn(kDispatchedModes),
                                            ::testing::Values(Placement::EventDispatch)),
                         caseName);

TEST(CrashProbeExtras, SignalNamesOfIllAndTrap)
{
    ScratchFolder home;
    for (const auto& [mode, name] : {std::pair{"ill", "SIGILL"}, std::pair{"trap", "SIGTRAP"}}) {
        const ProbeRun run = runProbe(mode, home.qtPath());
        const QStringList reports = reportsIn(run.reports, "CrashReport");
        ASSERT_FALSE(reports.isEmpty());
        const auto report = NightjarJSONDictionaryFromFile(run.reports + "/" + reports.last());
        ASSERT_TRUE(report);
        EXPECT_EQ(report->value("crash").toMap().value("error").toMap().value("signal").toMap().value("name"), name);
        QDir(run.reports).removeRecursively();
    }
}

TEST(CrashProbeExtras, AnOverflowedStackKeeps150Frames)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("overflow", home.qtPath());
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1);
    const QVariantMap thread = crashedThread(*NightjarJSONDictionaryFromFile(run.reports + "/" + reports[0]));
    EXPECT_TRUE(thread.value("stack").toMap().value("overflow").toBool());
    EXPECT_EQ(thread.value("backtrace").toMap().value("contents").toList().size(), 150);
    EXPECT_GT(thread.value("backtrace").toMap().value("skipped").toInt(), 0);
}

// The fault address in the guard page below a 16 KiB stack tells the overflow, a few dozen frames deep.
TEST(CrashProbeExtras, AnOverflowOnASmallStackIsAStackOverflow)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("overflow-small-stack", home.qtPath());
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1);
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(run.reports + "/" + reports[0]);
    ASSERT_TRUE(report);
    const QVariantMap thread = crashedThread(*report);
    EXPECT_EQ(thread.value("name"), "probe-small");
    EXPECT_TRUE(thread.value("stack").toMap().value("overflow").toBool());
    EXPECT_EQ(thread.value("backtrace").toMap().value("skipped").toInt(), 0);
    EXPECT_EQ(NightjarCrashDoctor::diagnose(report), QString("Stack overflow in crashProbeOverflow"));
}

// A frame larger than any guard moves the stack pointer far below the stack; its first store
// faults at or above the new stack pointer, not in the guard.
TEST(CrashProbeExtras, ABigFrameOverflowingASmallStackIsAStackOverflow)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("big-frame-small-stack", home.qtPath());
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1);
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(run.reports + "/" + reports[0]);
    ASSERT_TRUE(report);
    const QVariantMap thread = crashedThread(*report);
    EXPECT_EQ(thread.value("name"), "probe-big-frame");
    EXPECT_TRUE(thread.value("stack").toMap().value("overflow").toBool());
    EXPECT_EQ(NightjarCrashDoctor::diagnose(report), QString("Stack overflow in crashProbeBigFrame"));
}

// Frames of 9,000 bytes on a 64 KiB thread: depending on where the stack ends, one steps over the
// guard page into the thread's signal stack, and the handler then runs over the frames it reads.
// Whichever way, the probe ends of its own crash with a whole report that names the overflow.
TEST(CrashProbeExtras, NineKilobyteFramesOverflowingA64KiBThreadAreAStackOverflow)
{
    for (const char* padding : {"0", "1000", "2500", "4000", "6000"}) {
        ScratchFolder home;
        const ProbeRun run = runProbe("nine-kilobyte-frames-small-thread", home.qtPath(), {}, padding);
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV) << padding;
        const QStringList reports = reportsIn(run.reports, "CrashReport");
        ASSERT_EQ(reports.size(), 1) << padding;
        QFile file(run.reports + "/" + reports[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_TRUE(NightjarReportHasEndMarker(written)) << padding;
        const std::optional<QVariantMap> report = NightjarJSONDictionaryFromData(written);
        ASSERT_TRUE(report) << padding;
        EXPECT_EQ(crashedThread(*report).value("name"), "probe-64k") << padding;
        EXPECT_EQ(NightjarCrashDoctor::diagnose(report), QString("Stack overflow in crashProbeNineKilobyteFrames"))
            << padding;
    }
}

// A fault that is no overflow, whatever its address, is not called one.
TEST(CrashProbeExtras, ANullPointerOnASecondThreadIsNoOverflow)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("segv", home.qtPath(), {}, "--on-thread");
    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1);
    const QVariantMap thread = crashedThread(*NightjarJSONDictionaryFromFile(run.reports + "/" + reports[0]));
    EXPECT_FALSE(thread.value("stack").toMap().value("overflow").toBool());
}

// The file-size limit cuts the report; the process still ends of its own crash, what was written
// up to the limit stays, and however short, it names the crashing function.
TEST(CrashProbeExtras, AReportCutByTheFileSizeLimitStillNamesTheCrashingFunction)
{
    for (const int limit : {1024, 2048, 4096, 8192}) {
        ScratchFolder home;
        const ProbeRun run = runProbe("cut-report", home.qtPath(), {}, QByteArray::number(limit).constData());
        ASSERT_TRUE(WIFSIGNALED(run.status)) << limit << " status " << run.status;
        EXPECT_EQ(WTERMSIG(run.status), SIGSEGV) << limit;
        const QStringList reports = reportsIn(run.reports, "CrashReport");
        ASSERT_EQ(reports.size(), 1) << limit;
        EXPECT_TRUE(reportsIn(run.reports, "RecrashReport").isEmpty()) << "the limit is no crash inside the handler";
        QFile file(run.reports + "/" + reports[0]);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_EQ(written.size(), limit) << "the report, some kilobytes, is cut";
        const std::optional<QByteArray> completed = NightjarCompleteCutReport(written);
        ASSERT_TRUE(completed) << limit;
        const std::optional<NightjarEvent> event =
            NightjarEvent::initWithCrashReport(NightjarFixupCrashReport(*NightjarJSONDictionaryFromData(*completed)));
        ASSERT_TRUE(event) << limit;
        ASSERT_FALSE(event->errors.empty());
        const NightjarError& error = event->errors.front();
        EXPECT_EQ(error.errorClass, "SIGSEGV") << limit;
        EXPECT_EQ(error.errorMessage, "Attempted to dereference null pointer.") << limit;
        ASSERT_FALSE(error.stacktrace.empty()) << limit << ": " << written.toStdString();
        EXPECT_EQ(error.stacktrace.front().method, QString("crashProbeSegv")) << limit;
    }
}

// The name of the function a report's crashed thread crashed in, as the event of the next start
// gives it; empty when there is none.
QString crashingFunction(const QString& reportPath)
{
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(reportPath);
    const std::optional<NightjarEvent> event =
        report ? NightjarEvent::initWithCrashReport(NightjarFixupCrashReport(*report)) : std::nullopt;
    if (!event || event->errors.empty() || event->errors.front().stacktrace.empty())
        return {};
    return event->errors.front().stacktrace.front().method.value_or(QString());
}

// The reports folder's file system is full when the process crashes: the room the install
// reserved keeps the crash. The file system is a small tmpfs in a mount namespace of a child's own.
TEST(CrashProbeExtras, AFullDiskStillKeepsTheCrash)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    ScratchFolder home;
    const QString data = home.qtPath() + "/data";
    ASSERT_TRUE(QDir().mkpath(data));
    EXPECT_TRUE(crashreporttest::passesInChild([&data] {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("crash-test", data.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
            perror("a small file system");
            return false;
        }
        const ProbeRun run = runProbe("segv-on-full-disk", data);
        const QStringList reports = reportsIn(run.reports, "CrashReport");
        const QString function = reports.size() == 1 ? crashingFunction(run.reports + "/" + reports[0]) : QString();
        fprintf(stderr, "status %d, output %s, reports %s, function %s\n", run.status, qPrintable(run.output),
                qPrintable(reports.join(", ")), qPrintable(function));
        return WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV && run.output.contains("disk full") &&
               function == "crashProbeSegv";
    }));
}

// A program started under a file-size limit smaller than the room reserved for a report: the
// install stays below the limit (reaching past it raises SIGXFSZ, which would end the program
// before its first window), and the crash is still kept.
TEST(CrashProbeExtras, AFileSizeLimitBelowTheReservedRoomLeavesTheStartAlone)
{
    ScratchFolder home;
    EXPECT_TRUE(crashreporttest::passesInChild([&home] {
        constexpr rlim_t limitBytes = 64 * 1024;
        const rlimit limit{limitBytes, limitBytes};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return false;
        const ProbeRun run = runProbe("segv", home.qtPath());
        const QStringList reports = reportsIn(run.reports, "CrashReport");
        const QString function = reports.size() == 1 ? crashingFunction(run.reports + "/" + reports[0]) : QString();
        fprintf(stderr, "status %d, output %s, reports %s, function %s\n", run.status, qPrintable(run.output),
                qPrintable(reports.join(", ")), qPrintable(function));
        return WIFSIGNALED(run.status) && WTERMSIG(run.status) == SIGSEGV && run.output.contains("installed") &&
               function == "crashProbeSegv";
    }));
}

// The leak checker, reading no stack and no register, finds a running thread's start argument
// through what pthread_create was given.
TEST(CrashProbeExtras, TheLeakCheckerSeesARunningThreadsStartArgument)
{
    ScratchFolder home;
    const ProbeRun run =
        runProbe("thread-argument", home.qtPath(),
                 {{"ASAN_OPTIONS", "detect_leaks=1"}, {"LSAN_OPTIONS", "use_stacks=0:use_registers=0"}});
    ASSERT_TRUE(WIFEXITED(run.status)) << run.status;
    ASSERT_EQ(WEXITSTATUS(run.status), 0) << "a build without the leak checker";
    EXPECT_EQ(run.output, "leak check: none\n");
}

TEST(CrashProbeExtras, ACrashInsideTheHandlerLeavesAMinimalReport)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("recrash", home.qtPath());
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    const QStringList recrash = reportsIn(run.reports, "RecrashReport");
    const QStringList standard = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(recrash.size(), 1);
    ASSERT_EQ(standard.size(), 1);
    EXPECT_EQ(recrash[0].mid(QString("RecrashReport-").size()), standard[0].mid(QString("CrashReport-").size()));
    const std::optional<QVariantMap> report = NightjarJSONDictionaryFromFile(run.reports + "/" + recrash[0]);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->value("report").toMap().value("type"), "minimal");
    EXPECT_TRUE(report->value("crash").toMap().contains("crashed_thread"));
    EXPECT_TRUE(report->value("crash").toMap().contains("error"));
}

TEST(CrashProbeExtras, ALongDescriptionIsCutWhereACharacterBegins)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("cpp-long-text", home.qtPath());
    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1);
    const QString path = run.reports + "/" + reports[0];
    EXPECT_TRUE(pythonParses(path));
    const QString reason =
        NightjarJSONDictionaryFromFile(path)->value("crash").toMap().value("error").toMap().value("reason").toString();
    EXPECT_EQ(reason, QString(998, 'a'));
}

TEST(CrashProbeExtras, TheNextLaunchReadsTheCrashState)
{
    ScratchFolder home;
    runProbe("segv", home.qtPath());
    // The next launch found crashed-last-launch and wrote false for itself.
    const ProbeRun next = runProbe("none", home.qtPath());
    EXPECT_TRUE(WIFEXITED(next.status));
    EXPECT_EQ(*NightjarJSONDictionaryFromFile(next.reports + "/crash_probe-CrashState.json"),
              (QVariantMap{{"version", 1}, {"crashedLastLaunch", false}}));
}

TEST(CrashProbeExtras, TwoThreadsCrashingAtOnceGiveOneReport)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("two-threads", home.qtPath());
    EXPECT_EQ(WTERMSIG(run.status), SIGSEGV);
    EXPECT_EQ(reportsIn(run.reports, "CrashReport").size(), 1);
}

TEST(CrashProbeExtras, ACrashWhileAnotherThreadAllocatesStillWritesItsReport)
{
    ScratchFolder home;
    const auto start = std::chrono::steady_clock::now();
    const ProbeRun run = runProbe("segv-while-allocating", home.qtPath());
    // A handler that waited on the allocator's lock would never end; a loaded machine only takes long.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
    const QStringList reports = reportsIn(run.reports, "CrashReport");
    ASSERT_EQ(reports.size(), 1);
    EXPECT_TRUE(pythonParses(run.reports + "/" + reports[0]));
}

TEST(CrashProbeExtras, IgnoredSigpipeAndSigxfszStayIgnored)
{
    ScratchFolder home;
    const ProbeRun run = runProbe("write-signals-ignored", home.qtPath());
    ASSERT_TRUE(WIFEXITED(run.status));
    EXPECT_TRUE(run.output.contains("survived SIGPIPE and SIGXFSZ"));
    EXPECT_TRUE(reportsIn(run.reports, "CrashReport").isEmpty());
}

// In-process facts, each in a fresh child process.
TEST(CaptureEngine, InstallFacts)
{
    ScratchFolder folder;
    EXPECT_TRUE(crashreporttest::passesInChild([&] {
        crashreporttest::LogCapture log;
        bool ok = NightjarCaptureEngine::shared().install(15, folder.qtPath()) == 6;
        const std::string crashID = nightjar::captureGetContext()->crashID;
        const std::string path = nightjar::captureGetContext()->crashReportPath;
        ok = ok && NightjarCaptureEngine::shared().install(4, folder.qtPath()) == 4;
        ok = ok && crashID == nightjar::captureGetContext()->crashID &&
             path == nightjar::captureGetContext()->crashReportPath;
        ok = ok && captureSetHandledTypes(0) == 0 && captureSetHandledTypes(15) == 6;
        // No crash-state file before: nothing logged.
        ok = ok && log.lines().isEmpty() && !nightjar::captureGetAppState()->crashedLastLaunch;
        return ok;
    }));
}

TEST(CaptureEngine, ACrashStateFileOfAnotherVersionIsRefused)
{
    ScratchFolder folder;
    QFile state(folder.qtPath() + "/crashreport_tests-CrashState.json");
    ASSERT_TRUE(state.open(QIODevice::WriteOnly));
    state.write(R"({"version":2,"crashedLastLaunch":true})");
    state.close();
    EXPECT_TRUE(crashreporttest::passesInChild([&] {
        crashreporttest::LogCapture log;
        NightjarCaptureEngine::shared().install(15, folder.qtPath());
        return log.lines() == QStringList{"[Nightjar] [ERROR] Version mismatch"} &&
               !nightjar::captureGetAppState()->crashedLastLaunch;
    }));
}

TEST(CaptureEngine, WithTheSignalGuardDisabledASegvWritesNoReport)
{
    ScratchFolder folder;
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGSEGV, SIG_DFL); // the previous action: a plain death
        NightjarCaptureEngine::shared().install(15, folder.qtPath());
        captureSetHandledTypes(nightjar::CrashTypeCPPException);
        raise(SIGSEGV);
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_TRUE(reportsIn(folder.qtPath(), "CrashReport").isEmpty());
}

struct Thrown {
    int value;
};

__attribute__((noinline)) void throwThrown(int value) { throw Thrown{value}; }

TEST(CaptureEngine, ThrowsPassThroughTheHookIntact)
{
    EXPECT_TRUE(crashreporttest::passesInChild([] {
        nightjar::installGuards(nightjar::CrashTypeCPPException);
        bool ok = false;
        try {
            throwThrown(7);
        } catch (const Thrown& thrown) {
            ok = thrown.value == 7;
        }
        const uintptr_t* addresses = nullptr;
        const int count = nightjar::recordedThrowStack(&addresses);
        nightjar::uninstallGuards(nightjar::CrashTypeAll);
        return ok && count > 0 && count <= 30;
    }));
    // Without the guard, throws work as always.
    EXPECT_THROW(throw std::runtime_error("plain"), std::runtime_error);
}

} // namespace
