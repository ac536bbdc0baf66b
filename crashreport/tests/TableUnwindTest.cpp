#include "crashreport/capture/TableUnwind.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/StackWalk.h"
#include "crashreport/tests/ChildProcess.h"
#include "crashreport/tests/MachineContextFixture.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

__attribute__((noinline)) int unwindTestFunction(int value) { return value * 3 + 1; }

TEST(TableUnwind, TheCallingThreadIsWalkedThroughItsCallers)
{
    ASSERT_TRUE(nightjar::loadTableUnwinder());
    uintptr_t addresses[64];
    const int count = nightjar::unwindCallingThread(addresses, 0, 64);
    ASSERT_GT(count, 2);
    // The first is the return into this test's body; through the C library's start of main (built
    // without frame pointers) the walk reaches the program's own entry, _start.
    const nightjar::LoadedImage* test = nightjar::imageContainingAddress(addresses[0]);
    ASSERT_TRUE(test);
    EXPECT_EQ(test, nightjar::imageContainingAddress(uintptr_t(&unwindTestFunction)));
    bool throughTheCLibrary = false;
    for (int i = 0; i < count; ++i) {
        const nightjar::LoadedImage* image = nightjar::imageContainingAddress(addresses[i]);
        throughTheCLibrary = throughTheCLibrary || (image && image->path && strstr(image->path, "/libc.so"));
    }
    EXPECT_TRUE(throughTheCLibrary);
    EXPECT_EQ(nightjar::imageContainingAddress(addresses[count - 1]), test);
}

// Frame records of code the tables know nothing of: libunwind's own guess would read every other
// stack word as a return address; the walk goes on by the records instead, as the frame-record walk
// does.
TEST(TableUnwind, CodeOutsideEveryImageIsWalkedByItsFrameRecords)
{
    ASSERT_TRUE(nightjar::loadTableUnwinder());
    nightjar::imageCacheRefresh();
    uintptr_t records[2 * 5];
    for (int i = 0; i < 5; ++i) {
        records[2 * i] = i < 4 ? reinterpret_cast<uintptr_t>(&records[2 * (i + 1)]) : 0;
        records[2 * i + 1] = 0x1001 + i;
    }
    const nightjar::MachineContext context = crashreporttest::contextWith(0x5000, reinterpret_cast<uintptr_t>(records));
    std::vector<uintptr_t> byRecords(8);
    byRecords.resize(size_t(nightjar::walkStack(context, byRecords.data(), 0, 8)));
    std::vector<uintptr_t> byTables(8);
    const int count = nightjar::unwindStack(context, byTables.data(), 0, 8);
    ASSERT_GE(count, 0);
    byTables.resize(size_t(count));
    EXPECT_EQ(byTables, (std::vector<uintptr_t>{0x5000, 0x1001, 0x1002, 0x1003, 0x1004}));
    EXPECT_EQ(byTables, byRecords);
    EXPECT_EQ(nightjar::unwindStack(context, nullptr, 0, 100), 5);
    EXPECT_EQ(nightjar::unwindStack(context, nullptr, 2, 100), 3);
}

// A function's first instruction finds its return address at the stack pointer; here that points
// into a page nobody may read. The walk ends there, and the process goes on.
TEST(TableUnwind, AStackThatCannotBeReadEndsTheWalkNotTheProcess)
{
    EXPECT_TRUE(crashreporttest::passesInChild([] {
        if (!nightjar::loadTableUnwinder())
            return false;
        nightjar::imageCacheRefresh();
        const size_t page = size_t(sysconf(_SC_PAGESIZE));
        void* closed = mmap(nullptr, 2 * page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (closed == MAP_FAILED)
            return false;
        const uintptr_t stack = reinterpret_cast<uintptr_t>(closed) + page;
        ucontext_t user{};
#if defined(__x86_64__)
        user.uc_mcontext.gregs[REG_RIP] = greg_t(reinterpret_cast<uintptr_t>(&unwindTestFunction));
        user.uc_mcontext.gregs[REG_RSP] = greg_t(stack);
        user.uc_mcontext.gregs[REG_RBP] = greg_t(stack);
#elif defined(__aarch64__)
        user.uc_mcontext.pc = reinterpret_cast<uintptr_t>(&unwindTestFunction);
        user.uc_mcontext.sp = stack;
        user.uc_mcontext.regs[29] = stack;
#endif
        nightjar::MachineContext context;
        nightjar::machineContextFromUserContext(&user, &context);
        uintptr_t addresses[8];
        const int count = nightjar::unwindStack(context, addresses, 0, 8);
        // Nothing beyond the instruction address could be read; a second walk works as well.
        const int again = nightjar::unwindStack(context, addresses, 0, 8);
        if (count != 1 || again != 1)
            fprintf(stderr, "walks gave %d and %d\n", count, again);
        return count == 1 && again == 1 && addresses[0] == reinterpret_cast<uintptr_t>(&unwindTestFunction);
    }));
}

int gLoopDepth = -1;

// A handler whose own signal frame says the thread was stopped right here, in the handler: the
// shape of a crash on a thread whose overflowing frames ran into its signal stack, where the
// handler then runs over them. Walking from here leads through the signal frame back here.
void walkThroughALoopingSignalFrame(int, siginfo_t*, void* context)
{
    auto* interrupted = static_cast<ucontext_t*>(context);
    const mcontext_t kept = interrupted->uc_mcontext;
    ucontext_t here;
    getcontext(&here);
    if (gLoopDepth < 0) {
#if defined(__x86_64__)
        for (int reg : {REG_RIP, REG_RSP, REG_RBP})
            interrupted->uc_mcontext.gregs[reg] = here.uc_mcontext.gregs[reg];
#elif defined(__aarch64__)
        interrupted->uc_mcontext.pc = here.uc_mcontext.pc;
        interrupted->uc_mcontext.sp = here.uc_mcontext.sp;
        interrupted->uc_mcontext.regs[29] = here.uc_mcontext.regs[29];
        interrupted->uc_mcontext.regs[30] = here.uc_mcontext.regs[30];
#endif
        nightjar::MachineContext machine;
        nightjar::machineContextFromUserContext(&here, &machine);
        gLoopDepth = nightjar::unwindStack(machine, nullptr, 0, 100'000);
    }
    interrupted->uc_mcontext = kept;
}

// Ten million frames read word by word took the crash handler minutes: a walk that comes back
// through a signal frame to where it began ends there.
TEST(TableUnwind, AWalkThatLoopsThroughASignalFrameEnds)
{
    EXPECT_TRUE(crashreporttest::passesInChild([] {
        if (!nightjar::loadTableUnwinder())
            return false;
        nightjar::imageCacheRefresh();
        struct sigaction action {};
        action.sa_sigaction = walkThroughALoopingSignalFrame;
        action.sa_flags = SA_SIGINFO;
        sigemptyset(&action.sa_mask);
        if (sigaction(SIGUSR1, &action, nullptr) != 0)
            return false;
        raise(SIGUSR1);
        fprintf(stderr, "the walk read %d frames\n", gLoopDepth);
        return gLoopDepth > 0 && gLoopDepth < 100;
    }));
}

} // namespace
