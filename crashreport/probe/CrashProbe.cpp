// crash_probe MODE [--after-launch | --on-thread | --in-event]: installs the capture engine into
// the storage tree under $XDG_DATA_HOME and crashes the way MODE says, so that tests can read what a
// real crash leaves behind: on the main thread, on a second thread ("probe-worker"), or from inside
// the running event loop's dispatch of a timer. Every crash comes through crashProbeCaller, so a
// report can be checked for the crashing function and its caller. With KESTRIN_CRASH_CONFIG set it starts the whole reporter with that configuration
// instead (printing how the last run ended and how long the start took), and the modes "start"
// (end at once), "deliver" (wait until nothing is being sent, at most two minutes),
// "notify-error" (a handled error, then as "deliver"), "hang [ms]" (block the running event loop,
// then as "deliver") and "sections" (a breadcrumb, metadata and a user, then a segmentation fault)
// are there too. "client-gone-in-launch" destroys a started client before its launch period ends
// and runs the event loop past it. "overflow-small-stack" overflows a thread with the smallest stack
// allowed; "big-frame-small-stack" overflows a small thread's stack with frames larger than a guard;
// "nine-kilobyte-frames-small-thread [bytes]" overflows a 64 KiB thread with 9,000-byte frames, the
// bytes given taken off its stack first (where the stack ends decides whether a frame steps over
// the guard page); "cut-report [bytes]" faults under a file-size limit the report runs into;
// "segv-on-full-disk" fills the reports folder's file system, then faults; "segv-while-loading
// library" faults on a thread while others load and unload the library and walk the loaded objects
// ("segv-while-the-loader-is-held library": the walker keeps the loader's lock for ever);
// "segv-walking-loaded-objects" faults inside dl_iterate_phdr and "segv-loading library" in the
// constructor of the library as it loads; "hangs-while-loading library" (with KESTRIN_CRASH_CONFIG)
// hangs its event loop a dozen times while the loader is as busy; "own-walks-while-sampling
// library" samples every thread's stack 400 times while the loader is as busy and another thread
// walks its own stack by the tables over and over; "outlive-application"
// (with KESTRIN_CRASH_CONFIG) ends its application object, then waits past the hang threshold
// before it ends; "thread-argument" runs
// the leak checker while a thread's start argument is held by nothing but the thread (run it with
// LSAN_OPTIONS=use_stacks=0:use_registers=0). KESTRIN_CRASH_TELEMETRY, when set, replaces the configuration's telemetry bits
// (the configuration file has no such key).
#include "base/qt/ErrorObject.h"
#include "crashreport/capture/CrashContext.h"
#include "crashreport/capture/TableUnwind.h"
#include "crashreport/client/Nightjar.h"
#include "crashreport/client/NightjarCaptureEngine.h"
#include "crashreport/delivery/NightjarInternalErrorReporter.h"
#include "crashreport/reports/NightjarFileLocations.h"
#include "crashreport/reports/NightjarThread.h"
#include "crashreport/support/NightjarLog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <latch>
#include <link.h>
#include <pthread.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The sanitizers must neither catch these faults first nor stand as the previous action.
extern "C" const char* __asan_default_options()
{
    // Nor may they give threads alternate signal stacks of their own: the reporter's are tested.
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0:use_sigaltstack=0";
}

namespace {

volatile int gZero = 0;
volatile int gSink = 0;
std::atomic<bool> gGo{false};

} // namespace

extern "C" {

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeSegv()
{
    *static_cast<volatile int*>(nullptr) = 1;
}

// In FramelessLeaf.cpp, which is compiled without frame pointers.
void crashProbeFramelessLeaf();

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeBus()
{
    char path[] = "/tmp/crash_probe_bus_XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || ftruncate(fd, 4096) != 0)
        exit(3);
    auto* page = static_cast<volatile char*>(mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0));
    unlink(path);
    if (page == MAP_FAILED || ftruncate(fd, 0) != 0)
        exit(3);
    page[0] = 1;
}

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeFpe() { gSink = 10 / gZero; }

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeIll() { __builtin_trap(); }

__attribute__((noinline)) void crashProbeAbort() { abort(); }

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeTrap() { __asm__ volatile("int3"); }

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeOverflow()
{
    volatile char pad[64];
    pad[0] = char(gSink);
    if (gZero == 1)
        return; // never: the recursion has no end
    crashProbeOverflow();
    gSink = pad[0];
}

// A frame far larger than any guard below a stack: its first store lands well below the stack.
__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeBigFrame()
{
    volatile char frame[256 * 1024];
    frame[0] = char(gSink);
    if (gZero == 1)
        return; // never: the recursion has no end
    crashProbeBigFrame();
    gSink = frame[0];
}

// Frames of 9,000 bytes, more than two pages: one can step over a thread's guard page.
__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeNineKilobyteFrames()
{
    volatile char frame[9000];
    frame[0] = char(gSink);
    if (gZero == 1)
        return; // never: the recursion has no end
    crashProbeNineKilobyteFrames();
    gSink = frame[0];
}

__attribute__((noinline)) void crashProbeThrowRuntimeError() { throw std::runtime_error("boom"); }

__attribute__((noinline)) void crashProbeThrowInt() { throw 42; }

__attribute__((noinline)) void crashProbeTerminate() { std::terminate(); }

// A message whose 999th byte falls inside a two-byte character.
__attribute__((noinline)) void crashProbeThrowLongText()
{
    throw std::runtime_error(std::string(998, 'a') + "\xC3\xA9" + std::string(100, 'b'));
}

__attribute__((noinline)) void crashProbeVectorAt()
{
    std::vector<int> values(3);
    gSink = values.at(7);
}

struct PlainCrash {
    const char* mode;
    void (*crash)();
};

const PlainCrash kPlainCrashes[] = {
    {"segv", crashProbeSegv},
    {"recrash", crashProbeSegv},
    {"leaf", crashProbeFramelessLeaf},
    {"bus", crashProbeBus},
    {"fpe", crashProbeFpe},
    {"ill", crashProbeIll},
    {"abrt", crashProbeAbort},
    {"trap", crashProbeTrap},
    {"overflow", crashProbeOverflow},
    {"big-frame", crashProbeBigFrame},
    {"nine-kilobyte-frames", crashProbeNineKilobyteFrames},
    {"cpp-exception", crashProbeThrowRuntimeError},
    {"cpp-int", crashProbeThrowInt},
    {"terminate", crashProbeTerminate},
    {"cpp-long-text", crashProbeThrowLongText},
    {"vector-at", crashProbeVectorAt},
};

// Crashes the way the mode says; false for a mode that is not a plain crash. The call is no tail
// call, so this function stays on the stack below the crashing one.
__attribute__((noinline)) bool crashProbeCaller(const char* mode)
{
    for (const PlainCrash& plain : kPlainCrashes) {
        if (strcmp(plain.mode, mode) == 0) {
            plain.crash();
            gSink = gSink + 1;
            return true;
        }
    }
    return false;
}

} // extern "C"

namespace {

// The plain crashes where the placement says. A crash the probe survives (none should) ends it with 6.
bool crashWhere(const std::string& mode, const std::string& placement, QCoreApplication& application)
{
    if (placement == "--on-thread") {
        bool crashed = false;
        std::thread worker([&] {
            pthread_setname_np(pthread_self(), "probe-worker");
            crashed = crashProbeCaller(mode.c_str());
        });
        worker.join();
        return crashed;
    }
    if (placement == "--in-event") {
        bool crashed = false;
        QTimer::singleShot(0, &application, [&] {
            crashed = crashProbeCaller(mode.c_str());
            application.exit(6);
        });
        application.exec();
        return crashed;
    }
    return crashProbeCaller(mode.c_str());
}

void crashInsideTheHandler(const nightjar::ReportWriter*) { crashProbeSegv(); }

// Two threads fault together: one report, and the second crash goes on after the first.
void twoThreads()
{
    std::thread first([] {
        while (!gGo) {
        }
        crashProbeSegv();
    });
    std::thread second([] {
        while (!gGo) {
        }
        crashProbeSegv();
    });
    gGo = true;
    first.join();
    second.join();
}

// The recursion on a thread with the smallest stack the system allows: it overflows after a few
// dozen frames.
void overflowOnASmallStack()
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, PTHREAD_STACK_MIN);
    pthread_t thread;
    const auto overflow = [](void*) -> void* {
        pthread_setname_np(pthread_self(), "probe-small");
        crashProbeCaller("overflow");
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, overflow, nullptr) != 0)
        exit(3);
    pthread_join(thread, nullptr);
}

// The big-frame recursion on a thread whose 64 KiB stack has a megabyte of inaccessible memory
// below it, so that the frame's store faults wherever it lands.
void bigFrameOnASmallStack()
{
    constexpr size_t kStack = 64 * 1024;
    constexpr size_t kBelow = 1024 * 1024;
    auto* mapping = static_cast<char*>(
        mmap(nullptr, kBelow + kStack, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
    if (mapping == MAP_FAILED || mprotect(mapping + kBelow, kStack, PROT_READ | PROT_WRITE) != 0)
        exit(3);
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstack(&attributes, mapping + kBelow, kStack);
    pthread_t thread;
    const auto overflow = [](void*) -> void* {
        pthread_setname_np(pthread_self(), "probe-big-frame");
        crashProbeCaller("big-frame");
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, overflow, nullptr) != 0)
        exit(3);
    pthread_join(thread, nullptr);
}

// The 9,000-byte frames on a thread of 64 KiB that pthread_create made, guard page and all.
void nineKilobyteFramesOnASmallThread(const std::string& padding)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 64 * 1024);
    pthread_t thread;
    static size_t pad = padding.empty() ? 0 : std::stoul(padding);
    const auto overflow = [](void*) -> void* {
        pthread_setname_np(pthread_self(), "probe-64k");
        volatile char* room = static_cast<volatile char*>(alloca(pad + 1));
        room[0] = 0;
        crashProbeCaller("nine-kilobyte-frames");
        return nullptr;
    };
    if (pthread_create(&thread, &attributes, overflow, nullptr) != 0)
        exit(3);
    pthread_join(thread, nullptr);
}

// A file-size limit (2 KiB unless given) that the report runs into, then a segmentation fault,
// with eight more threads waiting and every thread reported: a report of some kilobytes.
void segvWithAFileSizeLimit(const std::string& bytes)
{
    nightjar::captureSetThreadTracingEnabled(true);
    // Every thread is running before the fault, so the report is as long on a loaded machine.
    static std::latch running(8);
    for (int i = 0; i < 8; ++i) {
        std::thread([] {
            running.count_down();
            for (;;)
                pause();
        }).detach();
    }
    running.wait();
    const rlim_t size = bytes.empty() ? 2048 : rlim_t(std::stoul(bytes));
    const rlimit limit{size, size};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        exit(3);
    crashProbeCaller("segv");
}

// Takes every free byte of the reports folder's file system after the install, then faults: the
// report has only the room the install reserved.
void segvOnAFullDisk()
{
    const QByteArray filler = (NightjarFileLocations::current()->crashReports() + "/filler").toUtf8();
    const int fd = open(filler.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        exit(3);
    const std::vector<char> chunk(4096, 'x');
    for (size_t size = chunk.size(); size > 0; size /= 2) {
        while (write(fd, chunk.data(), size) == ssize_t(size)) {
        }
    }
    close(fd);
    puts("disk full");
    fflush(stdout);
    crashProbeCaller("segv");
}

void segvWhileAllocating()
{
    std::thread([] {
        for (;;) {
            void* block = malloc(64 + size_t(rand() % 4096));
            free(block);
        }
    }).detach();
    usleep(20000);
    crashProbeSegv();
}

// Traffic on the dynamic loader's lock, as in a program that loads plug-ins: a thread loads and
// unloads a library for ever ("probe-loader"), another walks the loaded objects holding the lock a
// millisecond at a time with pauses between, or for ever once it has it ("probe-lister"). Both are
// busy before this returns.
std::atomic<int> gLoads{0};
std::atomic<int> gListings{0};

int holdTheLoadersLock(dl_phdr_info*, size_t, void* forEver)
{
    gListings.fetch_add(1);
    if (*static_cast<bool*>(forEver)) {
        for (;;)
            pause();
    }
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    while (std::chrono::steady_clock::now() < end) {
    }
    return 1;
}

void startLoaderTraffic(const std::string& library, bool holdForEver)
{
    std::thread([library] {
        pthread_setname_np(pthread_self(), "probe-loader");
        for (;;) {
            void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                fprintf(stderr, "crash_probe: %s\n", dlerror());
                _exit(3);
            }
            dlclose(handle);
            gLoads.fetch_add(1);
        }
    }).detach();
    while (gLoads < 20)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread([holdForEver] {
        pthread_setname_np(pthread_self(), "probe-lister");
        bool forEver = holdForEver;
        for (;;) {
            dl_iterate_phdr(holdTheLoadersLock, &forEver);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }).detach();
    while (gListings < 1)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// A segmentation fault on a thread of its own ("probe-worker") while the loader is busy. The thread
// is started first: a thread inside dlclose waiting for the lock holds what starting one needs.
void segvWhileLoading(const std::string& library, bool holdForEver)
{
    nightjar::captureSetThreadTracingEnabled(true);
    std::thread worker([] {
        pthread_setname_np(pthread_self(), "probe-worker");
        while (!gGo)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        crashProbeCaller("segv");
    });
    startLoaderTraffic(library, holdForEver);
    gGo = true;
    worker.join();
}

int faultWalkingTheLoadedObjects(dl_phdr_info*, size_t, void*)
{
    crashProbeCaller("segv");
    return 1;
}

// Faults holding the loader's lock itself: inside dl_iterate_phdr, or in the constructor of a
// library being loaded.
void segvInTheLoader(const std::string& where, const std::string& library)
{
    if (where == "walking") {
        dl_iterate_phdr(faultWalkingTheLoadedObjects, nullptr);
    } else {
        setenv("CRASHREPORT_TESTLIB_FAULT_ON_LOAD", "1", 1);
        dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
}

// Samples of every thread while the loader is busy and a thread walks its own stack by the tables
// without end, as one ending by std::terminate does. Prints how many were taken.
int ownWalksWhileSampling(const std::string& library)
{
    constexpr int kSamples = 400;
    nightjar::loadTableUnwinder();
    startLoaderTraffic(library, false);
    std::thread([] {
        pthread_setname_np(pthread_self(), "probe-walker");
        for (;;) {
            uintptr_t addresses[NightjarThread::kMaximumLiveFrames];
            nightjar::unwindCallingThread(addresses, 0, NightjarThread::kMaximumLiveFrames);
        }
    }).detach();
    for (int sample = 0; sample < kSamples; ++sample)
        NightjarThread::allThreads(true, {});
    printf("%d samples taken\n", kSamples);
    fflush(stdout);
    return 0;
}

std::atomic<bool> gArgumentThreadRuns{false};
std::atomic<bool> gArgumentChecked{false};

} // namespace

// The leak checker's, where the program has one.
extern "C" __attribute__((weak)) int __lsan_do_recoverable_leak_check();

namespace {

// Run with the leak checker reading no stack and no register: a running thread that keeps no copy
// of its start argument, while the checker runs, must still not leak it. Prints the checker's answer.
int checkAThreadsArgumentIsReachable()
{
    const auto wait = [](void* argument) -> void* {
        gArgumentThreadRuns = true;
        while (!gArgumentChecked)
            usleep(1000);
        free(argument);
        return nullptr;
    };
    if (!__lsan_do_recoverable_leak_check)
        return 4;
    pthread_t thread;
    if (pthread_create(&thread, nullptr, wait, malloc(48)) != 0)
        return 3;
    while (!gArgumentThreadRuns)
        usleep(1000);
    const int leaked = __lsan_do_recoverable_leak_check();
    gArgumentChecked = true;
    pthread_join(thread, nullptr);
    printf("leak check: %s\n", leaked ? "leaks" : "none");
    fflush(stdout);
    return 0;
}

} // namespace

// Plug-ins the configuration is given: one whose load throws, one that notes its load.
class ThrowingPlugin : public NightjarPlugin {
public:
    void load(NightjarClient&) override { throw std::runtime_error("no bridge"); }
};

class NotingPlugin : public NightjarPlugin {
public:
    void load(NightjarClient& client) override
    {
        loadedWith = &client;
        ++loads;
    }
    const NightjarClient* loadedWith = nullptr;
    int loads = 0;
};

// The start-up's plug-in step, printed for the test. The library given, when there is one, is
// loaded with global symbols, as a host program's own library would be, before the start.
int checkPlugins(const std::string& library)
{
    void* loaded = nullptr;
    if (!library.empty() && !(loaded = dlopen(library.c_str(), RTLD_NOW | RTLD_GLOBAL))) {
        printf("library not loaded: %s\n", dlerror());
        return 3;
    }
    NightjarConfiguration configuration(QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"));
    configuration.autoDetectErrors = false;
    configuration.autoTrackSessions = false;
    configuration.setEndpointsUnchecked({});
    const auto noting = std::make_shared<NotingPlugin>();
    configuration.addPlugin(std::make_shared<ThrowingPlugin>());
    configuration.addPlugin(noting);
    const std::shared_ptr<NightjarClient> client = Nightjar::startWithConfiguration(configuration);
    printf("plug-ins: %zu\n", client->configuration().plugins.size());
    printf("after the throw: %d load, %s\n", noting->loads,
           noting->loadedWith == client.get() ? "with the client" : "not with the client");
    if (loaded) {
        const auto loads = reinterpret_cast<int (*)()>(dlsym(loaded, "crashreportTestPluginLoads"));
        const auto loadedWith = reinterpret_cast<const void* (*)()>(dlsym(loaded, "crashreportTestPluginLoadedWith"));
        printf("React Native: %d load, %s\n", loads(),
               loadedWith() == client.get() ? "with the client" : "not with the client");
    }
    fflush(stdout);
    _exit(0);
}

// The facade's starts, printed for the test: an empty key throws and keeps no client; eight
// threads starting at once make one client; a later start returns it unchanged.
int checkFacadeStarts()
{
    try {
        Nightjar::startWithConfiguration(NightjarConfiguration(QString()));
        puts("empty key started");
    } catch (const std::invalid_argument& error) {
        printf("empty key: %s; client %s\n", error.what(), Nightjar::client() ? "kept" : "none");
    }
    NightjarConfiguration configuration(QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"));
    configuration.autoDetectErrors = false;
    configuration.setEndpointsUnchecked({});
    std::vector<std::shared_ptr<NightjarClient>> clients(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < clients.size(); ++i)
        threads.emplace_back(
            [&clients, &configuration, i] { clients[i] = Nightjar::startWithConfiguration(configuration); });
    for (std::thread& thread : threads)
        thread.join();
    const bool one = std::all_of(clients.begin(), clients.end(),
                                 [&clients](const auto& client) { return client && client == clients[0]; });
    printf("eight starts: %s\n", one ? "one client" : "several clients");
    NightjarConfiguration other(QStringLiteral("00000000000000000000000000000000"));
    const bool same = Nightjar::startWithConfiguration(other) == clients[0] &&
                      clients[0]->configuration().apiKey == configuration.apiKey;
    printf("later start: %s\n", same ? "unchanged" : "changed");
    fflush(stdout);
    _exit(0);
}

// A client destroyed within its launch period; the loop then runs past the period's end, which
// must not reach the freed client.
int destroyWithinTheLaunch(QCoreApplication& application)
{
    NightjarConfiguration configuration(QStringLiteral("7f3c9a01e5d24b8c6a0f1e9d3b72c485"));
    configuration.autoDetectErrors = false;
    configuration.autoTrackSessions = false;
    configuration.setEndpointsUnchecked({});
    configuration.launchDurationMillis = 50;
    auto client = std::make_unique<NightjarClient>(configuration);
    client->start();
    client.reset();
    QTimer::singleShot(2 * int(configuration.launchDurationMillis), Qt::PreciseTimer, &application, [] {
        puts("launch period over");
        QCoreApplication::quit();
    });
    return application.exec();
}

// How long the probe waits for the reporter at most: only a fault takes this long, not a loaded machine.
constexpr int kPatienceMilliseconds = 120000;

// Waits until no upload, no session send and no report of the reporter's own errors is pending.
bool deliveryIdle(NightjarClient& client, int timeoutMilliseconds)
{
    const bool sessions =
        !client.sessionTracker() || client.sessionTracker()->sessionUploader().waitUntilIdle(timeoutMilliseconds);
    const bool events = client.eventUploader().waitUntilIdle(timeoutMilliseconds);
    const auto internal =
        std::dynamic_pointer_cast<NightjarInternalErrorReporter>(nightjarSharedInternalErrorReporter());
    return events && sessions && (!internal || internal->waitUntilSent(timeoutMilliseconds));
}

QElapsedTimer gStartClock;
// When the start began to wait for the launch crash's upload, on gStartClock; -1 before.
std::atomic<qint64> gSendBegan = -1;

// The reporter's lines go to stderr as ever.
void logNotingTheLaunchCrashWait(const QString& line)
{
    if (line.endsWith(QLatin1String("Sending launch crash synchronously.")))
        gSendBegan = gStartClock.elapsed();
    const QByteArray bytes = line.toUtf8() + '\n';
    fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

NightjarConfiguration probeConfiguration()
{
    NightjarConfiguration configuration = NightjarConfiguration::loadConfig();
    if (qEnvironmentVariableIsSet("KESTRIN_CRASH_TELEMETRY"))
        configuration.telemetry = qEnvironmentVariable("KESTRIN_CRASH_TELEMETRY").toULongLong();
    return configuration;
}

// One pass of the running event loop blocks for the milliseconds given, and on until the reporter
// has noticed the hang (it says so once the hang is on disk), so that a slow machine cannot end it unseen. The loop then
// runs on, as an application's would, until the hang has ended, its event (unless only fatal hangs
// are reported) has been handed over and nothing is being sent; the process ends inside a short
// pass, since a main thread blocked in a wait would be a hang of its own.
int hangThenDeliver(QCoreApplication& application, NightjarClient& client, int milliseconds)
{
    const QString hangFile = NightjarFileLocations::current()->appHangEvent();
    std::atomic<bool> hangPassed = false;
    QTimer::singleShot(0, &application, [&] {
        QElapsedTimer hung;
        hung.start();
        bool written = false;
        while (hung.elapsed() < milliseconds || (!written && hung.elapsed() < kPatienceMilliseconds)) {
            if (!written && QFile::exists(hangFile)) {
                written = true;
                puts("hang written while it lasted");
                fflush(stdout);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        hangPassed = true;
    });
    const bool fatalOnly =
        client.configuration().appHangThresholdMillis() == NightjarConfiguration::AppHangThresholdFatalOnly;
    const auto hangHandedOver = [&] {
        if (!hangPassed || QFile::exists(hangFile))
            return false;
        const std::vector<NightjarBreadcrumb> crumbs = Nightjar::breadcrumbs();
        return fatalOnly || std::any_of(crumbs.begin(), crumbs.end(), [](const NightjarBreadcrumb& crumb) {
                   return crumb.message == QLatin1String("App Hang");
               });
    };
    std::atomic<int> delivered = -1;
    std::thread waiter;
    QElapsedTimer clock;
    clock.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [&] {
        if (delivered >= 0)
            _exit(delivered);
        if (!waiter.joinable() && (hangHandedOver() || clock.elapsed() > kPatienceMilliseconds))
            waiter = std::thread([&] { delivered = deliveryIdle(client, kPatienceMilliseconds) ? 0 : 4; });
    });
    poll.start(10);
    application.exec();
    return 5; // the loop never ends by itself
}

// Hangs of the running event loop, one after another, while the loader is busy: each pass blocks
// until the reporter has written its hang, and the next begins once that one has ended. Prints how
// many there were, then ends.
int hangsWhileLoading(QCoreApplication& application, const std::string& library)
{
    constexpr int kHangs = 12;
    startLoaderTraffic(library, false);
    const QString hangFile = NightjarFileLocations::current()->appHangEvent();
    int hangs = 0;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &application, [&] {
        if (QFile::exists(hangFile))
            return; // the last hang has not ended yet
        if (hangs == kHangs) {
            printf("%d hangs detected and ended\n", hangs);
            fflush(stdout);
            _exit(0);
        }
        QElapsedTimer hung;
        hung.start();
        while (!QFile::exists(hangFile) && hung.elapsed() < kPatienceMilliseconds)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (!QFile::exists(hangFile)) {
            printf("hang %d went unseen\n", hangs + 1);
            fflush(stdout);
            _exit(4);
        }
        ++hangs;
    });
    poll.start(5);
    application.exec();
    return 5; // the loop never ends by itself
}

// The application object goes, then the process takes longer than the hang threshold to end.
int outliveTheApplication(int argc, char** argv)
{
    {
        QCoreApplication application(argc, argv);
        Nightjar::startWithConfiguration(probeConfiguration());
        QTimer::singleShot(0, &application, &QCoreApplication::quit);
        application.exec();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    puts("ended");
    return 0;
}

int main(int argc, char** argv)
{
    // Before anything else allocates: the check sees no stack.
    if (argc > 1 && strcmp(argv[1], "thread-argument") == 0)
        return checkAThreadsArgumentIsReachable();
    const std::string mode = argc > 1 ? argv[1] : "none";
    const std::string placement = argc > 2 ? argv[2] : "";
    const bool afterLaunch = placement == "--after-launch";
    // A program that ignores SIGPIPE and SIGXFSZ before the install keeps ignoring them.
    if (mode == "write-signals-ignored") {
        signal(SIGPIPE, SIG_IGN);
        signal(SIGXFSZ, SIG_IGN);
    }
    if (mode == "outlive-application")
        return outliveTheApplication(argc, argv);
    if (mode == "own-walks-while-sampling")
        _exit(ownWalksWhileSampling(placement));
    QCoreApplication application(argc, argv);
    if (mode == "facade")
        return checkFacadeStarts();
    if (mode == "plugins")
        return checkPlugins(placement);
    if (mode == "client-gone-in-launch")
        return destroyWithinTheLaunch(application);
    if (qEnvironmentVariableIsSet("KESTRIN_CRASH_CONFIG")) {
        gStartClock.start();
        nightjarSetLogSink(logNotingTheLaunchCrashWait);
        const std::shared_ptr<NightjarClient> client = Nightjar::startWithConfiguration(probeConfiguration());
        const qint64 startMilliseconds = gStartClock.elapsed();
        const qint64 sendBegan = gSendBegan;
        if (const std::optional<NightjarLastRunInfo> last = Nightjar::lastRunInfo()) {
            printf("last run: crashed %d, during launch %d, consecutive launch crashes %llu\n", int(last->crashed()),
                   int(last->crashedDuringLaunch()), static_cast<unsigned long long>(last->consecutiveLaunchCrashes()));
        }
        printf("started in %lld ms\n", static_cast<long long>(startMilliseconds));
        if (sendBegan >= 0)
            printf("waited for the launch crash %lld ms\n", static_cast<long long>(startMilliseconds - sendBegan));
        fflush(stdout);
        if (mode == "start")
            _exit(0);
        if (mode == "notify-error")
            Nightjar::notifyError(ErrorObject(QStringLiteral("TestDomain"), 7));
        if (mode == "hang")
            _exit(hangThenDeliver(application, *client, argc > 2 ? atoi(argv[2]) : 3000));
        if (mode == "hangs-while-loading")
            _exit(hangsWhileLoading(application, placement));
        // The reporter lives as long as the process: it ends here, without tearing it down.
        if (mode == "deliver" || mode == "notify-error")
            _exit(deliveryIdle(*client, kPatienceMilliseconds) ? 0 : 4);
        // Every launch's session reaches the service before the crash.
        if (client->sessionTracker())
            client->sessionTracker()->sessionUploader().waitUntilIdle(kPatienceMilliseconds);
        if (afterLaunch)
            Nightjar::markLaunchCompleted();
        if (mode == "sections") {
            Nightjar::leaveBreadcrumbWithMessage(QStringLiteral("Opened the wallet"));
            Nightjar::addMetadata(QStringLiteral("Personal"), QStringLiteral("name"), QStringLiteral("wallet"));
            Nightjar::setUser(QStringLiteral("u1"), QStringLiteral("ann@example.com"), QStringLiteral("Ann"));
            crashProbeSegv();
        }
    } else {
        const uint32_t installed =
            NightjarCaptureEngine::shared().install(15, NightjarFileLocations::current()->crashReports());
        printf("installed %u\n", installed);
        fflush(stdout);
    }
    if (mode == "recrash")
        nightjar::captureSetCrashNotifyCallback(crashInsideTheHandler);

    if (crashWhere(mode, placement, application))
        return 6;
    if (mode == "two-threads")
        twoThreads();
    else if (mode == "segv-while-allocating")
        segvWhileAllocating();
    else if (mode == "overflow-small-stack")
        overflowOnASmallStack();
    else if (mode == "big-frame-small-stack")
        bigFrameOnASmallStack();
    else if (mode == "nine-kilobyte-frames-small-thread")
        nineKilobyteFramesOnASmallThread(placement);
    else if (mode == "segv-on-full-disk")
        segvOnAFullDisk();
    else if (mode == "cut-report")
        segvWithAFileSizeLimit(placement);
    else if (mode == "segv-while-loading" || mode == "segv-while-the-loader-is-held")
        segvWhileLoading(placement, mode == "segv-while-the-loader-is-held");
    else if (mode == "segv-walking-loaded-objects")
        segvInTheLoader("walking", placement);
    else if (mode == "segv-loading")
        segvInTheLoader("loading", placement);
    else if (mode == "write-signals-ignored") {
        raise(SIGPIPE);
        raise(SIGXFSZ);
        puts("survived SIGPIPE and SIGXFSZ");
    } else if (mode != "none") {
        fprintf(stderr, "crash_probe: unknown mode %s\n", mode.c_str());
        return 2;
    }
    return 0;
}
