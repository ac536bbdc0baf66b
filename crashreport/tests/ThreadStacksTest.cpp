#include "crashreport/capture/ThreadStacks.h"

#include <gtest/gtest.h>
#include <pthread.h>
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
