#include "crashreport/capture/ThreadSuspension.h"

#include "crashreport/capture/ImageCache.h"
#include "crashreport/capture/StackWalk.h"
#include "crashreport/capture/SymbolLookup.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<int> gParked{0};
std::atomic<bool> gRelease{false};

} // namespace

// A known chain of frames: A calls B calls C calls the spin. Externally visible so that the
// dynamic symbol table names them; each does work after its call so that no call becomes a jump.
extern "C" {
__attribute__((noinline)) int crashreportParkedSpin(int value)
{
    gParked.fetch_add(1);
    while (!gRelease.load(std::memory_order_relaxed)) {
    }
    return value + 1;
}
__attribute__((noinline)) int crashreportParkedC(int value) { return crashreportParkedSpin(value) * 2; }
__attribute__((noinline)) int crashreportParkedB(int value) { return crashreportParkedC(value) * 3; }
__attribute__((noinline)) int crashreportParkedA(int value) { return crashreportParkedB(value) * 5; }
}

namespace {

class ParkedThreads : public ::testing::Test {
protected:
    void SetUp() override
    {
        gParked = 0;
        gRelease = false;
        nightjar::imageCacheRefresh();
        for (int i = 0; i < 4; ++i) {
            workers.emplace_back([this, i] {
                ids[i] = nightjar::currentThread();
                results[i] = crashreportParkedA(i);
            });
        }
        while (gParked.load() < 4)
            std::this_thread::yield();
    }

    void TearDown() override
    {
        gRelease = true;
        for (auto& worker : workers)
            worker.join();
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(results[i], (i + 1) * 30);
    }

    std::vector<nightjar::ThreadId> allThreads()
    {
        std::vector<nightjar::ThreadId> threads(nightjar::kMaximumThreads);
        threads.resize(nightjar::listThreads(threads.data(), nightjar::kMaximumThreads));
        return threads;
    }

    // The names of the functions a stopped thread's walk passes through.
    std::vector<std::string> walkedFunctions(nightjar::ThreadId thread)
    {
        nightjar::MachineContext context;
        if (!nightjar::suspendedThreadContext(thread, &context))
            return {};
        uintptr_t addresses[64];
        const int count = nightjar::walkStack(context, addresses, 0, 64);
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            nightjar::SymbolInfo symbol;
            if (nightjar::lookupSymbol(addresses[i], &symbol) && symbol.symbolName)
                names.push_back(symbol.symbolName);
        }
        return names;
    }

    std::vector<std::thread> workers;
    std::atomic<nightjar::ThreadId> ids[4] = {};
    int results[4] = {};
};

TEST_F(ParkedThreads, WalksOfStoppedThreadsPassThroughTheirChain)
{
    const auto threads = allThreads();
    ASSERT_GE(nightjar::suspendThreads(threads.data(), int(threads.size())), 4);
    for (int i = 0; i < 4; ++i) {
        const std::vector<std::string> names = walkedFunctions(ids[i]);
        // The thread may be stopped inside a helper of the spin loop; its callers follow in order.
        auto next = names.begin();
        for (const char* function : {"crashreportParkedC", "crashreportParkedB", "crashreportParkedA"}) {
            next = std::find(next, names.end(), function);
            ASSERT_NE(next, names.end()) << "thread " << i << " never passes " << function;
            ++next;
        }
    }
    nightjar::MachineContext own;
    EXPECT_FALSE(nightjar::suspendedThreadContext(nightjar::currentThread(), &own));
    nightjar::resumeThreads();
}

TEST_F(ParkedThreads, ASecondSuspensionBeforeResumeDoesNothing)
{
    const auto threads = allThreads();
    ASSERT_GE(nightjar::suspendThreads(threads.data(), int(threads.size())), 4);
    EXPECT_EQ(nightjar::suspendThreads(threads.data(), int(threads.size())), 0);
    nightjar::MachineContext context;
    EXPECT_TRUE(nightjar::suspendedThreadContext(ids[0], &context));
    nightjar::resumeThreads();
    EXPECT_FALSE(nightjar::suspendedThreadContext(ids[0], &context));

    // Resumed threads run again, and can be stopped again.
    ASSERT_GE(nightjar::suspendThreads(threads.data(), int(threads.size())), 4);
    nightjar::resumeThreads();
}

TEST(ThreadSuspension, AThreadThatBlocksEverySignalIsListedWithoutContext)
{
    std::atomic<nightjar::ThreadId> blockedId{0};
    std::atomic<bool> release{false};
    std::thread blocked([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        blockedId = nightjar::currentThread();
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The signal still pending arrives now and finds nothing to answer.
        pthread_sigmask(SIG_UNBLOCK, &all, nullptr);
    });
    while (blockedId.load() == 0)
        std::this_thread::yield();

    const nightjar::ThreadId threads[] = {blockedId.load(), nightjar::currentThread()};
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(nightjar::suspendThreads(threads, 2), 0);
    // Far above the budget: it only shows that the suspension gives up rather than hangs.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    nightjar::MachineContext context;
    EXPECT_FALSE(nightjar::suspendedThreadContext(blockedId, &context));
    nightjar::resumeThreads();
    release = true;
    blocked.join();
}

} // namespace
