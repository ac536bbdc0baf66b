// crash_probe MODE: installs the capture engine into the storage tree under $XDG_DATA_HOME and
// crashes the way MODE says, so that tests can read what a real crash leaves behind.
#include "crashreport/NJFileLocations.h"
#include "crashreport/NJ_Talon.h"
#include "crashreport/capture/CrashContext.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

// The sanitizers must neither catch these faults first nor stand as the previous action.
extern "C" const char* __asan_default_options()
{
    return "handle_segv=0:handle_sigbus=0:handle_sigfpe=0:handle_sigill=0:handle_abort=0";
}

namespace {

volatile int gZero = 0;
std::atomic<bool> gGo{false};

} // namespace

extern "C" {

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeSegv()
{
    *static_cast<volatile int*>(nullptr) = 1;
}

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

__attribute__((noinline, no_sanitize("address", "undefined"))) int crashProbeFpe() { return 10 / gZero; }

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeIll() { __builtin_trap(); }

__attribute__((noinline)) void crashProbeAbort() { abort(); }

__attribute__((noinline, no_sanitize("address", "undefined"))) void crashProbeTrap() { __asm__ volatile("int3"); }

__attribute__((noinline, no_sanitize("address", "undefined"))) int crashProbeOverflow(int depth)
{
    volatile char pad[64];
    pad[0] = char(depth);
    if (gZero == 1)
        return pad[0]; // never: the recursion has no end
    return crashProbeOverflow(depth + 1) + pad[0];
}

__attribute__((noinline)) void crashProbeThrowRuntimeError() { throw std::runtime_error("boom"); }

__attribute__((noinline)) void crashProbeThrowInt() { throw 42; }

__attribute__((noinline)) void crashProbeTerminate() { std::terminate(); }

// A message whose 999th byte falls inside a two-byte character.
__attribute__((noinline)) void crashProbeThrowLongText()
{
    throw std::runtime_error(std::string(998, 'a') + "\xC3\xA9" + std::string(100, 'b'));
}

__attribute__((noinline)) int crashProbeVectorAt()
{
    std::vector<int> values(3);
    return values.at(7);
}

} // extern "C"

namespace {

void crashInsideTheHandler(const talon::ReportWriter*) { crashProbeSegv(); }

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

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "none";
    // A program that ignores SIGPIPE before the install keeps ignoring it.
    if (mode == "sigpipe-ignored")
        signal(SIGPIPE, SIG_IGN);
    const uint32_t installed = NJ_Talon::shared().install(15, NJFileLocations::current()->talonReports());
    printf("installed %u\n", installed);
    fflush(stdout);
    if (mode == "recrash")
        talon::talonSetCrashNotifyCallback(crashInsideTheHandler);

    if (mode == "segv" || mode == "recrash")
        crashProbeSegv();
    else if (mode == "bus")
        crashProbeBus();
    else if (mode == "fpe")
        return crashProbeFpe();
    else if (mode == "ill")
        crashProbeIll();
    else if (mode == "abrt")
        crashProbeAbort();
    else if (mode == "trap")
        crashProbeTrap();
    else if (mode == "overflow")
        return crashProbeOverflow(0);
    else if (mode == "cpp-exception")
        crashProbeThrowRuntimeError();
    else if (mode == "cpp-int")
        crashProbeThrowInt();
    else if (mode == "terminate")
        crashProbeTerminate();
    else if (mode == "cpp-long-text")
        crashProbeThrowLongText();
    else if (mode == "vector-at")
        return crashProbeVectorAt();
    else if (mode == "two-threads")
        twoThreads();
    else if (mode == "segv-while-allocating")
        segvWhileAllocating();
    else if (mode == "sigpipe-ignored") {
        raise(SIGPIPE);
        puts("survived SIGPIPE");
    } else if (mode != "none") {
        fprintf(stderr, "crash_probe: unknown mode %s\n", mode.c_str());
        return 2;
    }
    return 0;
}
