// Capturing every thread of a process with 50 parked threads: suspend, read each saved context,
// walk at most 150 frames, resume. The time reported is the suspension window (first suspend to
// last resume), during which a handled error with thread capture stops the whole application.
// Goal: 5 ms or less.
//
// Also a throw and catch of a std::runtime_error through five frames with the C++ guard
// installed, beside the same without it: every C++ throw of the program pays the difference.
// Goal: 1.2 times the time without the guard or less.
#include "crashreport/capture/CaptureEngine.h"
#include "crashreport/capture/StackWalk.h"
#include "crashreport/capture/ThreadSuspension.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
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

    talon::installThreadSuspension();
    std::vector<talon::ThreadId> ids(talon::kMaximumThreads);
    std::vector<uintptr_t> frames(kMaximumFrames);
    for (auto _ : state) {
        const int count = talon::listThreads(ids.data(), talon::kMaximumThreads);
        const auto start = std::chrono::steady_clock::now();
        talon::suspendThreads(ids.data(), count);
        for (int i = 0; i < count; ++i) {
            talon::MachineContext context;
            if (talon::suspendedThreadContext(ids[i], &context)) {
                benchmark::DoNotOptimize(talon::walkStack(context, frames.data(), 0, kMaximumFrames));
            }
        }
        talon::resumeThreads();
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
    talon::uninstallGuards(talon::CrashTypeAll);
    throwAndCatch(state);
}

void ThrowWithGuard(benchmark::State& state)
{
    talon::installGuards(talon::CrashTypeCPPException);
    throwAndCatch(state);
    talon::uninstallGuards(talon::CrashTypeAll);
}

} // namespace

BENCHMARK(CaptureAllThreads)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(ThrowWithoutGuard);
BENCHMARK(ThrowWithGuard);
