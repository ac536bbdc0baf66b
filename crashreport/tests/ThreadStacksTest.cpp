#include "crashreport/capture/ThreadStacks.h"

#include <csignal>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <thread>

namespace {

struct Fault {
    const char* what;
    intptr_t address;      // from the lowest address of the stack
    intptr_t stackPointer; // from the lowest address of the stack
    bool overflow;
};

// Addresses relative to the bottom of a remembered thread stack, the guard page below it.
TEST(ThreadStacks, TellsAnOverflowByTheFaultAndTheStackPointer)
{
    const intptr_t page = getpagesize();
    const Fault faults[] = {
        {"a push just below the stack pointer", 4 * page - 8, 4 * page, true},
        {"a store at the stack pointer", -3 * page, -3 * page, true},
        {"in the guard, a few frames deep", -16, 64, true},
        {"a frame larger than the guard, its first store above the stack pointer", -200 * page + 32, -200 * page, true},
        {"a garbage pointer far below a stack pointer inside the stack", -200 * page, 4 * page, false},
        {"a fault inside the stack above the stack pointer", 8 * page, 4 * page, false},
        {"a fault far below a stack pointer that left the stack", -400 * page, -200 * page, false},
    };
    // A thread of its own, so that no earlier test's stack is remembered in its place.
    std::thread([&] {
        nightjar::rememberCallingThreadsStack();
        pthread_attr_t attributes;
        ASSERT_EQ(pthread_getattr_np(pthread_self(), &attributes), 0);
        void* lowest = nullptr;
        size_t size = 0;
        ASSERT_EQ(pthread_attr_getstack(&attributes, &lowest, &size), 0);
        pthread_attr_destroy(&attributes);
        const auto bottom = reinterpret_cast<intptr_t>(lowest);
        for (const Fault& fault : faults) {
            EXPECT_EQ(nightjar::isStackOverflowFault(uintptr_t(bottom + fault.address),
                                                     uintptr_t(bottom + fault.stackPointer)),
                      fault.overflow)
                << fault.what;
        }
    }).join();
}

} // namespace

// A fault on a thread running on its signal stack, which lies below the thread's stack: the
// stack pointer is there, not below a stack it left, and a bad pointer between the two is no
// overflow.
TEST(ThreadStacks, AStackPointerOnTheSignalStackBelowTheStackIsNoOverflow)
{
    const size_t page = size_t(getpagesize());
    constexpr size_t kSignalStack = 64 * 1024;
    constexpr size_t kThreadStack = 1024 * 1024;
    const size_t mapped = 4 * kThreadStack;
    void* region = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(region, MAP_FAILED);
    char* const lowestByte = static_cast<char*>(region);
    char* const stackLowest = lowestByte + mapped - kThreadStack;

    struct Run {
        char* signalStack;
        uintptr_t stackLowest;
        uintptr_t page;
        bool garbageNamedOverflow = true;
        bool bigFrameNamedOverflow = false;
    } run{lowestByte, uintptr_t(stackLowest), page};
    pthread_attr_t attributes;
    ASSERT_EQ(pthread_attr_init(&attributes), 0);
    ASSERT_EQ(pthread_attr_setstack(&attributes, stackLowest, kThreadStack), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(
                  &thread, &attributes,
                  [](void* context) -> void* {
                      auto* run = static_cast<Run*>(context);
                      nightjar::rememberCallingThreadsStack();
                      stack_t ours{}, previous{};
                      ours.ss_sp = run->signalStack;
                      ours.ss_size = kSignalStack;
                      if (sigaltstack(&ours, &previous) != 0)
                          return nullptr;
                      const uintptr_t onSignalStack = uintptr_t(run->signalStack) + kSignalStack / 2;
                      run->garbageNamedOverflow =
                          nightjar::isStackOverflowFault(run->stackLowest - 500 * run->page, onSignalStack);
                      // A big frame's stack pointer, past the guard and not on the signal stack.
                      run->bigFrameNamedOverflow = nightjar::isStackOverflowFault(
                          run->stackLowest - 100 * run->page + 32, run->stackLowest - 100 * run->page);
                      sigaltstack(&previous, nullptr);
                      return nullptr;
                  },
                  &run),
              0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
    munmap(region, mapped);
    EXPECT_FALSE(run.garbageNamedOverflow);
    EXPECT_TRUE(run.bigFrameNamedOverflow);
}
