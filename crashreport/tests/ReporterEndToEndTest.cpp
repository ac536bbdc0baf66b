#include "base/testing/ScratchFolder.h"
#include "crashreport/reports/NightjarCrashReportFixup.h"
#include "crashreport/support/NightjarJSON.h"
#include "crashreport/tests/DeliveryTestKit.h"
#include "crashreport/tests/ProbeRun.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <openssl/sha.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using crashreporttest::FakeService;
using crashreporttest::kApiKey;
using crashreporttest::ProbeRun;

// crash_probe with the whole reporter, pointed at a service on 127.0.0.1, in a storage tree of
// its own.
class ReporterEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        configPath = home.qtPath() + "/nightjar.json";
        writeConfig({});
    }
    void writeConfig(const QVariantMap& extra)
    {
        QVariantMap config{
            {"apiKey", kApiKey},
            {"endpoints", QVariantMap{{"notify", service.url("/notify")}, {"sessions", service.url("/sessions")}}}};
        for (auto it = extra.constBegin(); it != extra.constEnd(); ++it)
            config.insert(it.key(), it.value());
        ASSERT_TRUE(NightjarJSONWriteToFileAtomically(config, configPath));
    }
    ProbeRun run(const char* mode, const char* argument = nullptr,
                 std::vector<std::pair<QByteArray, QByteArray>> environment = {})
    {
        environment.emplace_back("KESTRIN_CRASH_CONFIG", configPath.toUtf8());
        return crashreporttest::runProbe(mode, home.qtPath() + "/data", environment, argument);
    }
    std::vector<QVariantMap> events() const
    {
        std::vector<QVariantMap> list;
        for (const QVariantMap& body : service.bodies("/notify"))
            list.push_back(body.value("events").toList().value(0).toMap());
        return list;
    }
    QString reportsFolder() const { return home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/TalonReports"; }

    ScratchFolder home;
    QString configPath;
    FakeService service;
};

QString sha1(const std::string& body)
{
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(body.data()), body.size(), digest);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), SHA_DIGEST_LENGTH).toHex());
}

struct Crash {
    const char* mode;
    int signal;
    const char* errorClass;
    const char* message; // how the message begins; nullptr: not checked
};

class EveryWayOfCrashing : public ReporterEndToEnd, public ::testing::WithParamInterface<Crash> {};

TEST_P(EveryWayOfCrashing, TheNextRunSendsOneEventAndEveryLaunchItsSession)
{
    const Crash& crash = GetParam();
    const ProbeRun crashed = run(crash.mode);
    ASSERT_TRUE(WIFSIGNALED(crashed.status)) << crashed.status;
    EXPECT_EQ(WTERMSIG(crashed.status), crash.signal);
    const ProbeRun delivered = run("deliver");
    ASSERT_TRUE(WIFEXITED(delivered.status) && WEXITSTATUS(delivered.status) == 0) << delivered.status;

    const auto requests = service.requests();
    std::vector<kestrintesting::FakeHTTPServer::Request> notifies;
    size_t sessions = 0;
    for (const auto& request : requests) {
        if (request.target == "/notify")
            notifies.push_back(request);
        else if (request.target == "/sessions")
            ++sessions;
    }
    ASSERT_EQ(notifies.size(), 1u);
    EXPECT_EQ(sessions, 2u) << "one per launch";
    const auto& request = notifies[0];
    EXPECT_EQ(QString::fromStdString(request.header("Nightjar-Integrity")), "sha1 " + sha1(request.body));
    const QVariantMap body =
        NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap());
    EXPECT_EQ(body.value("apiKey"), kApiKey);
    EXPECT_EQ(body.value("payloadVersion"), "4.0");
    const QVariantMap event = body.value("events").toList().value(0).toMap();
    const QVariantMap error = event.value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), crash.errorClass);
    // Every signal has a message; its start where it goes on with an address.
    EXPECT_FALSE(error.value("message").toString().isEmpty());
    if (crash.message) {
        EXPECT_TRUE(error.value("message").toString().startsWith(crash.message))
            << error.value("message").toString().toStdString();
    }
    EXPECT_EQ(event.value("unhandled"), true);
    EXPECT_EQ(event.value("severity"), "error");
    EXPECT_EQ(event.value("session").toMap().value("events").toMap().value("unhandled"), 1);
    EXPECT_TRUE(QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, EveryWayOfCrashing,
    ::testing::Values(Crash{"segv", SIGSEGV, "SIGSEGV", "Attempted to dereference null pointer."},
                      Crash{"bus", SIGBUS, "SIGBUS", "Attempted to access memory that cannot be reached at 0x"},
                      Crash{"fpe", SIGFPE, "SIGFPE", "Math error (usually caused from division by 0)."},
                      Crash{"ill", SIGILL, "SIGILL", "Attempted to execute an illegal instruction."},
                      Crash{"abrt", SIGABRT, "SIGABRT", "The program aborted itself (abort was called)."},
                      Crash{"trap", SIGTRAP, "SIGTRAP", "Stopped at a trap or breakpoint instruction."},
                      Crash{"overflow", SIGSEGV, "SIGSEGV", "Stack overflow in crashProbeOverflow"},
                      Crash{"cpp-exception", SIGABRT, "std::runtime_error", "boom"},
                      Crash{"terminate", SIGABRT, "std::terminate", nullptr}),
    [](const ::testing::TestParamInfo<Crash>& info) {
        std::string name = info.param.mode;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

TEST_F(ReporterEndToEnd, TheReportersOwnErrorsAreSentOnlyWithTheirTelemetryBit)
{
    // A crash report that cannot be read is one of the reporter's own errors.
    const struct {
        const char* telemetry;
        size_t sent;
    } cases[] = {{"3", 1}, {"1", 1}, {"2", 0}, {"0", 0}};
    const auto internalErrors = [this] {
        const auto requests = service.requests();
        return size_t(std::count_if(requests.begin(), requests.end(), [](const auto& request) {
            return request.headerCount("Nightjar-Internal-Error") > 0;
        }));
    };
    ASSERT_TRUE(QDir().mkpath(reportsFolder()));
    for (const auto& c : cases) {
        QFile bad(reportsFolder() + "/CrashReport-bad.json");
        ASSERT_TRUE(bad.open(QIODevice::WriteOnly) && bad.write("[1]") == 3);
        bad.close();
        const size_t before = internalErrors();
        const ProbeRun delivered = run("deliver", nullptr, {{"KESTRIN_CRASH_TELEMETRY", c.telemetry}});
        ASSERT_TRUE(WIFEXITED(delivered.status) && WEXITSTATUS(delivered.status) == 0) << delivered.status;
        EXPECT_FALSE(bad.exists()) << "read and deleted either way, telemetry " << c.telemetry;
        EXPECT_EQ(internalErrors() - before, c.sent) << "telemetry " << c.telemetry;
        EXPECT_EQ(events().size(), internalErrors()) << "the bad report is no event of the application's";
    }
}

// A report the file-size limit cut short: the next start sends the crash it names, and says, as one
// of the reporter's own errors, that the report was cut.
TEST_F(ReporterEndToEnd, AReportCutShortStillNamesTheCrashAtTheNextStart)
{
    const ProbeRun crashed = run("cut-report");
    ASSERT_TRUE(WIFSIGNALED(crashed.status)) << crashed.status;
    const ProbeRun delivered = run("deliver");
    ASSERT_TRUE(WIFEXITED(delivered.status) && WEXITSTATUS(delivered.status) == 0) << delivered.status;
    std::vector<QVariantMap> crashes;
    std::vector<QVariantMap> ownErrors;
    for (const auto& request : service.requests()) {
        if (request.target != "/notify")
            continue;
        const QVariantMap body =
            NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap());
        const QVariantMap event = body.value("events").toList().value(0).toMap();
        (request.headerCount("Nightjar-Internal-Error") > 0 ? ownErrors : crashes).push_back(event);
    }
    ASSERT_EQ(crashes.size(), 1u);
    const QVariantMap error = crashes[0].value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "SIGSEGV");
    EXPECT_EQ(error.value("message"), "Attempted to dereference null pointer.");
    EXPECT_EQ(crashes[0].value("unhandled"), true);
    ASSERT_EQ(ownErrors.size(), 1u);
    EXPECT_EQ(ownErrors[0].value("context"), "Does not end with \"}\"");
    EXPECT_TRUE(QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files).isEmpty());
}

// A file-size limit below the error keeps nothing of the crash: the crash-state file says why,
// and the next start says so instead of reading an empty report.
TEST_F(ReporterEndToEnd, ACrashWhoseReportCouldNotBeWrittenIsSaidSoAtTheNextStart)
{
    const ProbeRun crashed = run("cut-report", "120");
    ASSERT_TRUE(WIFSIGNALED(crashed.status)) << crashed.status;
    EXPECT_TRUE(QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files).isEmpty());
    const ProbeRun delivered = run("deliver");
    ASSERT_TRUE(WIFEXITED(delivered.status) && WEXITSTATUS(delivered.status) == 0) << delivered.status;
    EXPECT_TRUE(delivered.log.contains(
        "[Nightjar] [ERROR] the last run crashed, and its report could not be written: File too large\n"))
        << delivered.log.toStdString();
    EXPECT_FALSE(delivered.log.contains("JSON dictionary"));
    std::vector<QVariantMap> ownErrors;
    for (const auto& request : service.requests()) {
        if (request.target == "/notify" && request.headerCount("Nightjar-Internal-Error") > 0) {
            const QVariantMap body =
                NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap());
            ownErrors.push_back(body.value("events").toList().value(0).toMap());
        }
    }
    ASSERT_EQ(ownErrors.size(), 1u);
    const QVariantMap error = ownErrors[0].value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "Crash report not written");
    EXPECT_EQ(error.value("message"), "the last run crashed, and its report could not be written: File too large");
}

// A file-size limit below the crash state's content: the crash cannot rewrite that file, which
// keeps what the run's start wrote, that the launch before did not crash; its report, cut before
// it names the crash, is the one trace. The next start knows the last run crashed.
TEST_F(ReporterEndToEnd, ACrashWhoseCrashStateCouldNotBeRewrittenIsKnownByItsCutReport)
{
    const ProbeRun crashed = run("cut-report", "20");
    ASSERT_TRUE(WIFSIGNALED(crashed.status)) << crashed.status;
    EXPECT_EQ(NightjarJSONDictionaryFromFile(reportsFolder() + "/crash_probe-CrashState.json"),
              (QVariantMap{{"version", 1}, {"crashedLastLaunch", false}}));
    ASSERT_EQ(QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files).size(), 1);
    const ProbeRun next = run("deliver");
    ASSERT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0) << next.status;
    EXPECT_TRUE(next.output.contains("last run: crashed 1")) << next.output.toStdString();
    EXPECT_TRUE(next.log.contains("[Nightjar] [INFO] Last run terminated due to a crash.\n")) << next.log.toStdString();
}

// What a crash leaves whose crash state could not be rewritten (a full disk that copies on write,
// an overlay whose upper layer is full): the crash state the run's start wrote and a report the
// writer did not finish, which no start has counted yet, whatever the clock said when each was
// written. One a start has counted (it made it read-only) is no crash of the last run.
TEST_F(ReporterEndToEnd, AnUnfinishedReportNoStartHasCountedIsTheLastRunsCrash)
{
    const struct {
        const char* name;
        QByteArray report;
        int stateAheadSeconds; // the clock was set back by so much between the start and the crash
        QFileDevice::Permissions permissions;
        bool crashed;
    } cases[] = {{"empty", "", 0, QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
                 {"cut before the error", "{\"report\":{\"id\":\"A1\",\"process_name\":\"crash_pr", 0,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
                 {"empty, made after the clock was set back an hour", "", 3600,
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner, true},
                 {"empty, counted by an earlier start", "", 0, QFileDevice::ReadOwner, false}};
    for (const auto& c : cases) {
        ASSERT_TRUE(WIFEXITED(run("start").status)) << c.name;
        const QString statePath = reportsFolder() + "/crash_probe-CrashState.json";
        ASSERT_EQ(NightjarJSONDictionaryFromFile(statePath),
                  (QVariantMap{{"version", 1}, {"crashedLastLaunch", false}}))
            << c.name;
        QFile report(reportsFolder() + "/CrashReport-0B6F1C2E-5D7A-4E3B-9C81-2F4A6D8E0B13.json");
        ASSERT_TRUE(report.open(QIODevice::WriteOnly) && report.write(c.report) == c.report.size()) << c.name;
        report.close();
        ASSERT_TRUE(report.setPermissions(c.permissions)) << c.name;
        QFile state(statePath);
        ASSERT_TRUE(state.open(QIODevice::ReadWrite) &&
                    state.setFileTime(QFileInfo(report).lastModified().addSecs(c.stateAheadSeconds),
                                      QFileDevice::FileModificationTime))
            << c.name;
        state.close();
        const ProbeRun next = run("deliver");
        ASSERT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0) << c.name;
        EXPECT_EQ(next.output.contains("last run: crashed 1"), c.crashed)
            << c.name << ": " << next.output.toStdString();
        EXPECT_EQ(next.log.contains("[Nightjar] [INFO] Last run terminated due to a crash.\n"), c.crashed) << c.name;
        EXPECT_FALSE(report.exists()) << c.name << ": the start that read the report removed it";
    }
}

// Sets a file's modification time to the whole second given.
bool setModifiedSecond(const QString& path, qint64 second)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {time_t(second), 0}};
    return utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// A cut report stays until it is sent (for ever, where the build names no service): the start
// after the crash says that the last run crashed, and no start after that one. Where the crash
// state cannot be written at all any more (a file another user owns; here a symbolic link, which
// the program never writes through), and where it can but timestamps are whole seconds and each
// start comes within the second of the crash.
TEST_F(ReporterEndToEnd, AnUnsentCutReportIsTheCrashOfOneRunOnly)
{
    const struct {
        const char* name;
        bool stateWritableAfterTheCrash;
    } cases[] = {{"crash state never written again", false}, {"timestamps of whole seconds", true}};
    const QString statePath = reportsFolder() + "/crash_probe-CrashState.json";
    const QString elsewhere = home.qtPath() + "/CrashState.json";
    for (const auto& c : cases) {
        ASSERT_TRUE(QDir(home.qtPath() + "/data").removeRecursively()) << c.name;
        QFile::remove(elsewhere);
        writeConfig({{"endpoints", QVariantMap{{"notify", ""}, {"sessions", ""}}}});
        ASSERT_TRUE(WIFEXITED(run("start").status)) << c.name;
        ASSERT_TRUE(QFile::rename(statePath, elsewhere) && QFile::link(elsewhere, statePath)) << c.name;
        ASSERT_TRUE(WIFSIGNALED(run("cut-report").status)) << c.name;
        if (c.stateWritableAfterTheCrash)
            ASSERT_TRUE(QFile::remove(statePath) && QFile::rename(elsewhere, statePath)) << c.name;
        const QStringList reports = QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files);
        ASSERT_EQ(reports.size(), 1) << c.name;
        const QString report = reportsFolder() + "/" + reports[0];
        const qint64 crashSecond = QFileInfo(report).lastModified().toSecsSinceEpoch();
        for (const bool crashed : {true, false, false}) {
            if (c.stateWritableAfterTheCrash) {
                ASSERT_TRUE(setModifiedSecond(report, crashSecond) && setModifiedSecond(statePath, crashSecond));
            }
            const ProbeRun next = run("start");
            ASSERT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0) << next.status;
            EXPECT_EQ(next.output.contains("last run: crashed 1"), crashed)
                << c.name << ": " << next.output.toStdString();
            ASSERT_TRUE(QFile::exists(report)) << c.name;
        }
    }
}

// The real writer cut exactly where it flushes on purpose, after the error: the report ends with
// the error's closing brace. The next start completes it and sends the crash it names.
TEST_F(ReporterEndToEnd, AReportCutWhereTheWriterFlushesIsCompletedAndSent)
{
    // Where the flush falls: reports of one kind of crash have the same length up to there.
    ASSERT_TRUE(WIFSIGNALED(run("segv").status));
    const QStringList whole = QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files);
    ASSERT_EQ(whole.size(), 1);
    QFile first(reportsFolder() + "/" + whole[0]);
    ASSERT_TRUE(first.open(QIODevice::ReadOnly));
    const QByteArray written = first.readAll();
    first.remove();
    EXPECT_TRUE(written.endsWith(",\"end_of_report\":true}")) << "the marker comes last";
    const qsizetype flushed = written.indexOf(",\"crashed_thread\":");
    ASSERT_GT(flushed, 0);

    const ProbeRun crashed = run("cut-report", QByteArray::number(flushed).constData());
    ASSERT_TRUE(WIFSIGNALED(crashed.status)) << crashed.status;
    const QStringList cut = QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files);
    ASSERT_EQ(cut.size(), 1);
    EXPECT_EQ(QFileInfo(reportsFolder() + "/" + cut[0]).size(), flushed);
    const ProbeRun delivered = run("deliver");
    ASSERT_TRUE(WIFEXITED(delivered.status) && WEXITSTATUS(delivered.status) == 0) << delivered.status;
    std::vector<QVariantMap> crashes;
    std::vector<QVariantMap> ownErrors;
    for (const auto& request : service.requests()) {
        if (request.target != "/notify")
            continue;
        const QVariantMap body =
            NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap());
        const QVariantMap event = body.value("events").toList().value(0).toMap();
        (request.headerCount("Nightjar-Internal-Error") > 0 ? ownErrors : crashes).push_back(event);
    }
    // The first run's crash was taken away with its report.
    ASSERT_EQ(crashes.size(), 1u);
    const QVariantMap error = crashes[0].value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "SIGSEGV");
    EXPECT_EQ(error.value("message"), "Attempted to dereference null pointer.");
    ASSERT_EQ(ownErrors.size(), 1u);
    EXPECT_EQ(ownErrors[0].value("context"), "Does not end with its end marker");
}

// Runs check in a child with a small tmpfs mounted over the probes' data folder, in a mount
// namespace of the child's own; nullopt where this system allows no such mount.
std::optional<bool> passesOnASmallFileSystem(const QString& data, const std::function<bool()>& check)
{
    if (!QDir().mkpath(data))
        return false;
    const pid_t child = fork();
    if (child == 0) {
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("crash-test", data.toUtf8().constData(), "tmpfs", MS_NOSUID | MS_NODEV, "size=1m,mode=0700") != 0) {
            perror("a small file system");
            _exit(77);
        }
        _exit(check() ? 0 : 1);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return false;
    if (WEXITSTATUS(status) == 77)
        return std::nullopt;
    return WEXITSTATUS(status) == 0;
}

// Takes every free byte of the file system that holds folder; the filler can be removed again.
bool fill(const QString& folder)
{
    const int fd = open((folder + "/filler").toUtf8().constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::vector<char> chunk(4096, 'x');
    for (size_t size = chunk.size(); size > 0; size /= 2) {
        while (write(fd, chunk.data(), size) == ssize_t(size)) {
        }
    }
    const bool full = errno == ENOSPC;
    close(fd);
    return full;
}

// The first start on a file system without a free block: the run context cannot be mapped (its page
// would have no block: SIGBUS at the first store), nor the crash state be kept. The reporter starts
// without them and the program runs; the next start says what was not kept.
TEST_F(ReporterEndToEnd, TheFirstStartOnAFullFileSystemRunsAndTheNextSaysWhatWasNotKept)
{
    const QString data = home.qtPath() + "/data";
    const std::optional<bool> passed = passesOnASmallFileSystem(data, [&] {
        if (!fill(data))
            return false;
        const ProbeRun full = run("start");
        fprintf(stderr, "full: status %d, output %s\n", full.status, qPrintable(full.output));
        if (!WIFEXITED(full.status) || WEXITSTATUS(full.status) != 0 || !full.output.contains("started in"))
            return false;
        QFile::remove(data + "/filler");
        const ProbeRun next = run("start");
        return WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0 &&
               next.log.contains("[Nightjar] [WARN] The last run could not keep its run context in " + data +
                                 "/com.nightjar.Nightjar/crash_probe/v1/run_context\n") &&
               next.log.contains("[Nightjar] [WARN] The last run could not keep its crash state in " + reportsFolder() +
                                 "/crash_probe-CrashState.json\n") &&
               next.output.contains("last run: crashed 0");
    });
    if (!passed)
        GTEST_SKIP() << "this system allows no tmpfs to be mounted (mounting needs root)";
    EXPECT_TRUE(*passed);
}

// The reporter's folder is there, but the file system has no free block when the program starts:
// neither the crash state nor the report can be written when it crashes. The room reserved for the
// report, empty, is still renamed to the report: the next start learns of the crash from it.
TEST_F(ReporterEndToEnd, ACrashOnAFileSystemFullFromTheStartIsKnownAtTheNextStart)
{
    const QString data = home.qtPath() + "/data";
    const std::optional<bool> passed = passesOnASmallFileSystem(data, [&] {
        if (!QDir().mkpath(reportsFolder()) || !fill(data))
            return false;
        const ProbeRun crashed = run("segv");
        QFile::remove(data + "/filler");
        const ProbeRun next = run("deliver");
        fprintf(stderr, "crashed: status %d; next: status %d, output %s\n", crashed.status, next.status,
                qPrintable(next.output));
        return WIFSIGNALED(crashed.status) && WTERMSIG(crashed.status) == SIGSEGV && WIFEXITED(next.status) &&
               WEXITSTATUS(next.status) == 0 && next.output.contains("last run: crashed 1") &&
               next.log.contains("[Nightjar] [INFO] Last run terminated due to a crash.\n") &&
               next.log.contains("[Nightjar] [ERROR] the last run crashed, and its report could not be written: "
                                 "nothing reached its file\n");
    });
    if (!passed)
        GTEST_SKIP() << "this system allows no tmpfs to be mounted (mounting needs root)";
    EXPECT_TRUE(*passed);
    // Said once, as one of the reporter's own errors.
    size_t unwritten = 0;
    for (const auto& request : service.requests()) {
        const QVariantMap body =
            NightjarJSONDictionaryFromData(QByteArray::fromStdString(request.body)).value_or(QVariantMap());
        const QVariantMap error =
            body.value("events").toList().value(0).toMap().value("exceptions").toList().value(0).toMap();
        unwritten += error.value("errorClass") == "Crash report not written" ? 1 : 0;
    }
    EXPECT_EQ(unwritten, 1u);
}

TEST_F(ReporterEndToEnd, LaunchCrashesAreCountedAndSentBeforeStartReturns)
{
    writeConfig({{"launchDurationMillis", 60000}});
    ASSERT_TRUE(WIFSIGNALED(run("segv").status));
    const ProbeRun next = run("deliver");
    ASSERT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0) << next.status;
    EXPECT_TRUE(next.output.contains("last run: crashed 1, during launch 1, consecutive launch crashes 1\n"))
        << next.output.toStdString();
    EXPECT_TRUE(next.log.contains("[Nightjar] [INFO] Last run terminated due to a crash.\n")) << next.log.toStdString();
    EXPECT_TRUE(next.log.contains("[Nightjar] [INFO] Sending launch crash synchronously.\n"));
    const QVariantMap state =
        NightjarJSONDictionaryFromFile(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/system_state.json")
            .value_or(QVariantMap());
    EXPECT_EQ(state.value("internal").toMap().value("consecutiveLaunchCrashes"), 1);
    EXPECT_EQ(events().size(), 1u);

    ASSERT_TRUE(WIFSIGNALED(run("segv").status));
    ASSERT_TRUE(WIFSIGNALED(run("segv").status));
    const ProbeRun second = run("deliver");
    EXPECT_TRUE(second.output.contains("last run: crashed 1, during launch 1, consecutive launch crashes 2\n"))
        << second.output.toStdString();
    const QVariantMap twice =
        NightjarJSONDictionaryFromFile(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/system_state.json")
            .value_or(QVariantMap());
    EXPECT_EQ(twice.value("internal").toMap().value("consecutiveLaunchCrashes"), 2)
        << "the crashing run in between counted the first";

    ASSERT_TRUE(WIFSIGNALED(run("segv", "--after-launch").status));
    const ProbeRun afterLaunch = run("deliver");
    EXPECT_TRUE(afterLaunch.output.contains("last run: crashed 1, during launch 0, consecutive launch crashes 0\n"))
        << afterLaunch.output.toStdString();
    EXPECT_TRUE(afterLaunch.log.contains("[Nightjar] [INFO] Last run terminated due to a crash.\n"));
    EXPECT_FALSE(afterLaunch.log.contains("Sending launch crash synchronously"))
        << "a crash after the launch is sent without holding up the start";
    const QVariantMap after =
        NightjarJSONDictionaryFromFile(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/system_state.json")
            .value_or(QVariantMap());
    EXPECT_EQ(after.value("internal").toMap().value("consecutiveLaunchCrashes"), 0);
}

TEST_F(ReporterEndToEnd, ALaunchCrashWaitsForAServiceThatNeverAnswersAtMostTwoSeconds)
{
    writeConfig({{"launchDurationMillis", 60000}});
    ASSERT_TRUE(WIFSIGNALED(run("segv").status));
    service.hold();
    const ProbeRun started = run("start");
    service.release();
    ASSERT_TRUE(WIFEXITED(started.status)) << started.status;
    const QRegularExpressionMatch waited =
        QRegularExpression("waited for the launch crash (\\d+) ms").match(started.output);
    ASSERT_TRUE(waited.hasMatch()) << started.output.toStdString();
    // The wait is 2 s; the upload itself (15 s time-out) goes on without the start. Only the wait is
    // timed, from the start's line that begins it, so a loaded machine's slow start-up counts not.
    EXPECT_GE(waited.captured(1).toInt(), 1900);
    EXPECT_LT(waited.captured(1).toInt(), 15000);
}

TEST_F(ReporterEndToEnd, AHandledErrorIsSentWithItsDomainAsContext)
{
    const ProbeRun notified = run("notify-error");
    ASSERT_TRUE(WIFEXITED(notified.status) && WEXITSTATUS(notified.status) == 0) << notified.status;
    const std::vector<QVariantMap> sent = events();
    ASSERT_EQ(sent.size(), 1u);
    const QVariantMap& event = sent[0];
    EXPECT_EQ(event.value("context"), "TestDomain (7)");
    EXPECT_EQ(event.value("severity"), "warning");
    EXPECT_EQ(event.value("unhandled"), false);
    EXPECT_EQ(event.value("severityReason").toMap().value("type"), "handledError");
    const QVariantMap nserror = event.value("metaData").toMap().value("nserror").toMap();
    EXPECT_EQ(nserror.value("domain"), "TestDomain");
    EXPECT_EQ(nserror.value("code"), 7);
    EXPECT_EQ(event.value("session").toMap().value("events").toMap().value("handled"), 1);
}

TEST_F(ReporterEndToEnd, TheClientsSectionsOfACrashReport)
{
    const ProbeRun crashed = run("sections");
    ASSERT_TRUE(WIFSIGNALED(crashed.status));
    const QStringList reports = QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QVariantMap report =
        NightjarJSONDictionaryFromFile(reportsFolder() + "/" + reports[0]).value_or(QVariantMap());
    const QVariantMap user = report.value("user_atcrash").toMap();
    for (const char* key : {"id", "startedAt", "handledCount", "unhandledCount", "config", "metaData", "state",
                            "isLaunching", "thermalState", "breadcrumbs", "_usage", "app"}) {
        EXPECT_TRUE(user.contains(key)) << key;
    }
    EXPECT_EQ(user.value("unhandledCount"), 1) << "the crash being written";
    EXPECT_EQ(user.value("metaData").toMap().value("wallet").toMap().value("name"), "Personal");
    EXPECT_EQ(user.value("state").toMap().value("user").toMap(),
              (QVariantMap{{"id", "u1"}, {"email", "ann@example.com"}, {"name", "Ann"}}));
    QStringList names;
    for (const QVariant& crumb : user.value("breadcrumbs").toList())
        names.append(crumb.toMap().value("name").toString());
    EXPECT_EQ(names, (QStringList{"Nightjar loaded", "Opened the wallet"}));
    EXPECT_TRUE(QFile::exists(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/nightjar_handled_crash.txt"));
}

TEST_F(ReporterEndToEnd, EveryThreadOfACrashReportHasItsName)
{
    const ProbeRun crashed = run("segv", "--on-thread");
    ASSERT_TRUE(WIFSIGNALED(crashed.status));
    const QStringList reports = QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files);
    ASSERT_EQ(reports.size(), 1);
    const QVariantList threads =
        NightjarFixupCrashReport(
            NightjarJSONDictionaryFromFile(reportsFolder() + "/" + reports[0]).value_or(QVariantMap()))
            .value("crash")
            .toMap()
            .value("threads")
            .toList();
    ASSERT_GE(threads.size(), 2);
    QStringList names;
    for (const QVariant& thread : threads)
        names.append(thread.toMap().value("name").toString());
    EXPECT_FALSE(names.contains(QString())) << names.join(", ").toStdString();
    EXPECT_EQ(threads.value(0).toMap().value("name"), "crash_probe") << names.join(", ").toStdString();
    EXPECT_TRUE(names.contains("probe-worker")) << names.join(", ").toStdString();
}

// Modes of everything under the reporter's folder that is not as private as it should be.
QStringList notPrivate(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const auto check = [&found](const QString& path) {
        struct stat status {};
        if (lstat(QFile::encodeName(path).constData(), &status) != 0)
            return;
        const mode_t expected = S_ISDIR(status.st_mode) ? 0700 : 0600;
        if ((status.st_mode & 07777) != expected)
            found.append(QStringLiteral("%1 %2").arg(path).arg(status.st_mode & 07777, 0, 8));
    };
    check(folder);
    while (it.hasNext())
        check(it.next());
    return found;
}

TEST_F(ReporterEndToEnd, EveryFileOfTheReporterIsTheOwnersAlone)
{
    // What a crash leaves (report, crash state, breadcrumbs, metadata, the run context), and what
    // the next launch makes of it.
    ::umask(022);
    const ProbeRun crashed = run("sections");
    ASSERT_TRUE(WIFSIGNALED(crashed.status));
    const QString folder = home.qtPath() + "/data/com.nightjar.Nightjar";
    EXPECT_EQ(notPrivate(folder), QStringList());
    ASSERT_EQ(QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files).size(), 1);
    const ProbeRun delivered = run("deliver");
    ASSERT_TRUE(WIFEXITED(delivered.status) && WEXITSTATUS(delivered.status) == 0) << delivered.status;
    EXPECT_EQ(notPrivate(folder), QStringList());
}

TEST_F(ReporterEndToEnd, AHangThatEndsIsAHandledEvent)
{
    writeConfig({{"appHangThresholdMillis", 250}});
    const ProbeRun hung = run("hang", "1000");
    ASSERT_TRUE(WIFEXITED(hung.status) && WEXITSTATUS(hung.status) == 0) << hung.status;
    const qsizetype detected = hung.log.indexOf("[Nightjar] [INFO] App hang detected\n");
    EXPECT_GE(detected, 0) << hung.log.toStdString();
    EXPECT_GT(hung.log.indexOf("[Nightjar] [INFO] App hang has ended\n"), detected);
    EXPECT_FALSE(hung.log.contains("Last run terminated"));
    // One, unless a loaded machine stalled another pass past 250 ms too: each is a handled hang.
    const std::vector<QVariantMap> sent = events();
    ASSERT_GE(sent.size(), 1u);
    for (const QVariantMap& event : sent) {
        const QVariantMap error = event.value("exceptions").toList().value(0).toMap();
        EXPECT_EQ(error.value("errorClass"), "App Hang");
        EXPECT_EQ(error.value("message"),
                  "The app's main thread failed to respond to an event within 250 milliseconds");
        EXPECT_EQ(event.value("unhandled"), false);
        EXPECT_EQ(event.value("severityReason").toMap().value("type"), "appHang");
    }
    EXPECT_FALSE(QFile::exists(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/app_hang.json"));
}

TEST_F(ReporterEndToEnd, WithTheDefaultThresholdAHangOfTwoAndAHalfSecondsIsKeptWhileItLastsAndNotSent)
{
    // The default reports only hangs that end the process, and watches with 2 s.
    const ProbeRun fatalOnly = run("hang", "2500");
    ASSERT_TRUE(WIFEXITED(fatalOnly.status) && WEXITSTATUS(fatalOnly.status) == 0) << fatalOnly.status;
    const qsizetype detected = fatalOnly.log.indexOf("[Nightjar] [INFO] App hang detected\n");
    EXPECT_GE(detected, 0) << fatalOnly.log.toStdString();
    EXPECT_GT(fatalOnly.log.indexOf("[Nightjar] [INFO] App hang has ended\n"), detected);
    EXPECT_TRUE(fatalOnly.output.contains("hang written while it lasted\n")) << fatalOnly.output.toStdString();
    EXPECT_FALSE(QFile::exists(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/app_hang.json"));
    EXPECT_TRUE(events().empty());
}

// Tearing down after the event loop is gone (files deleted, statics freed) is no hang, and what a
// hang report needs may already be gone.
TEST_F(ReporterEndToEnd, AProcessEndingAfterItsApplicationObjectIsNoHang)
{
    // No service: nothing is left being sent when the probe ends without tearing the client down.
    writeConfig({{"appHangThresholdMillis", 250}, {"endpoints", QVariantMap{{"notify", ""}, {"sessions", ""}}}});
    const ProbeRun ended = run("outlive-application");
    ASSERT_TRUE(WIFEXITED(ended.status) && WEXITSTATUS(ended.status) == 0) << ended.status;
    EXPECT_TRUE(ended.output.contains("ended\n")) << ended.output.toStdString();
    EXPECT_FALSE(ended.log.contains("App hang detected")) << ended.log.toStdString();
}

TEST_F(ReporterEndToEnd, AHangThatIsKilledIsReportedAtTheNextLaunch)
{
    writeConfig({{"appHangThresholdMillis", 250}});
    const QString hangFile = home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/app_hang.json";
    const pid_t child = fork();
    if (child == 0) {
        setenv("XDG_DATA_HOME", (home.qtPath() + "/data").toUtf8().constData(), 1);
        setenv("KESTRIN_CRASH_CONFIG", configPath.toUtf8().constData(), 1);
        // Hung far longer than any start-up takes: the kill comes once the hang is on disk.
        execl(CRASH_PROBE, CRASH_PROBE, "hang", "600000", static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    pid_t ended = 0;
    while (!QFile::exists(hangFile) && (ended = waitpid(child, &status, WNOHANG)) == 0)
        usleep(10000);
    if (ended == 0) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    ASSERT_TRUE(QFile::exists(hangFile)) << "the hang was written while it lasted";

    const ProbeRun next = run("deliver");
    ASSERT_TRUE(WIFEXITED(next.status));
    EXPECT_TRUE(next.log.contains("[Nightjar] [INFO] Last run terminated during an app hang.\n"))
        << next.log.toStdString();
    const std::vector<QVariantMap> sent = events();
    ASSERT_EQ(sent.size(), 1u);
    const QVariantMap error = sent[0].value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "App Hang");
    EXPECT_EQ(error.value("message"), "The app was terminated while unresponsive");
    EXPECT_EQ(sent[0].value("unhandled"), true);
    EXPECT_EQ(sent[0].value("severity"), "error");
    EXPECT_EQ(sent[0].value("severityReason").toMap().value("type"), "appHang");
}

TEST_F(ReporterEndToEnd, AKillInACriticalThermalStateIsReported)
{
    ASSERT_TRUE(WIFEXITED(run("deliver").status));
    // The run context of that run, as if it had been killed while the machine was critically hot.
    QFile context(home.qtPath() + "/data/com.nightjar.Nightjar/crash_probe/v1/run_context");
    ASSERT_TRUE(context.open(QIODevice::ReadWrite));
    QByteArray record = context.readAll();
    ASSERT_EQ(record.size(), 152);
    const int64_t critical = 3;
    record.replace(16, 8, QByteArray(reinterpret_cast<const char*>(&critical), 8));
    record[10] = 1; // in front
    record[11] = 1; // active
    record[12] = 0; // not terminating
    context.seek(0);
    context.write(record);
    context.close();

    const ProbeRun next = run("deliver");
    ASSERT_TRUE(WIFEXITED(next.status));
    EXPECT_TRUE(next.log.contains("[Nightjar] [INFO] Last run terminated during a critical thermal state.\n"))
        << next.log.toStdString();
    const std::vector<QVariantMap> sent = events();
    ASSERT_EQ(sent.size(), 1u);
    const QVariantMap error = sent[0].value("exceptions").toList().value(0).toMap();
    EXPECT_EQ(error.value("errorClass"), "Thermal Kill");
    EXPECT_EQ(error.value("message"), "The app was terminated by the operating system due to a critical thermal state");
    EXPECT_EQ(sent[0].value("severityReason").toMap().value("type"), "thermalKill");
    EXPECT_EQ(sent[0].value("unhandled"), true);
}

TEST_F(ReporterEndToEnd, UnderADebuggerCrashesAreLeftToTheDebugger)
{
    const ProbeRun traced = crashreporttest::runProbe("segv", home.qtPath() + "/data",
                                                      {{"KESTRIN_CRASH_CONFIG", configPath.toUtf8()}}, nullptr, true);
    if (!traced.traced)
        GTEST_SKIP() << "this system lets no process trace its child";
    EXPECT_TRUE(
        traced.log.contains("[Nightjar] [INFO] Unhandled errors will not be reported because a debugger is attached\n"))
        << traced.log.toStdString();
    EXPECT_FALSE(WIFEXITED(traced.status) && WEXITSTATUS(traced.status) == 0) << "the fault still ends the probe";
    EXPECT_TRUE(QDir(reportsFolder()).entryList({"CrashReport-*.json"}, QDir::Files).isEmpty())
        << "no crash handler caught it";

    const ProbeRun next = run("deliver");
    ASSERT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 0) << next.status;
    EXPECT_FALSE(next.log.contains("Unhandled errors will not be reported"));
    EXPECT_TRUE(events().empty()) << "nothing was captured to send";
}

TEST(Facade, OneClientHoweverItIsStarted)
{
    ScratchFolder home;
    const ProbeRun run = crashreporttest::runProbe("facade", home.qtPath());
    ASSERT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.output.toStdString();
    EXPECT_EQ(run.output, "empty key: No Nightjar API key has been provided; client none\n"
                          "eight starts: one client\n"
                          "later start: unchanged\n");
}

// The start hands itself to every plug-in of the configuration in order, past one that throws, and
// adds the React Native plug-in only where a library of the process has that class: here the library
// the test built, which the probe loads; the program itself has none.
TEST(ClientPlugins, TheStartLoadsEachPlugInAndTheReactNativeClassOfALoadedLibrary)
{
    const QString thrown = "[Nightjar] [ERROR] Plugin ThrowingPlugin threw exception in -load: no bridge";
    ScratchFolder home;
    const ProbeRun without = crashreporttest::runProbe("plugins", home.qtPath());
    ASSERT_TRUE(WIFEXITED(without.status) && WEXITSTATUS(without.status) == 0) << without.log.toStdString();
    EXPECT_EQ(without.output, "plug-ins: 2\n"
                              "after the throw: 1 load, with the client\n");
    EXPECT_TRUE(without.log.contains(thrown)) << without.log.toStdString();

    ScratchFolder other;
    const ProbeRun with = crashreporttest::runProbe("plugins", other.qtPath(), {}, CRASHREPORT_TEST_PLUGIN);
    ASSERT_TRUE(WIFEXITED(with.status) && WEXITSTATUS(with.status) == 0)
        << with.output.toStdString() << with.log.toStdString();
    EXPECT_EQ(with.output, "plug-ins: 3\n"
                           "after the throw: 1 load, with the client\n"
                           "React Native: 1 load, with the client\n");
    EXPECT_EQ(with.log.count(thrown), 1);
}

TEST(ClientLifetime, AClientDestroyedWithinItsLaunchPeriodIsNotCalledWhenThePeriodEnds)
{
    ScratchFolder home;
    const ProbeRun run = crashreporttest::runProbe("client-gone-in-launch", home.qtPath());
    EXPECT_TRUE(WIFEXITED(run.status) && WEXITSTATUS(run.status) == 0) << run.log.toStdString();
    EXPECT_EQ(run.output, "launch period over\n");
}

} // namespace
