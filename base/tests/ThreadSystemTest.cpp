/*
 * Checks that sleep lasts at least as long as asked, and that named mutexes accept every lock
 * without shutting anyone out.
 */
#include "base/posix/PosixThreadSystem.h"

#include <gtest/gtest.h>

#include <chrono>

using platformlibposix::PosixThreadSystem;

TEST(ThreadSystem, SleepWaitsSecondsAndMilliseconds)
{
    PosixThreadSystem threads;
    const auto start = std::chrono::steady_clock::now();
    // Just over a second, so that both the whole second and the remaining 50 ms must be waited
    // for.
    EXPECT_EQ(threads.sleep(1050), 0);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(elapsed, std::chrono::milliseconds(1050));
    EXPECT_EQ(threads.sleep(0), 0);
    EXPECT_EQ(threads.getLastError(), 0);
}

TEST(ThreadSystem, NamedMutexNeverBlocks)
{
    PosixThreadSystem threads;
    cpplib::TCRefPtr<cpplib::Mutex> first = threads.createMutex(L"Shared");
    cpplib::TCRefPtr<cpplib::Mutex> second = threads.createMutex(L"Shared");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->lock(0xFFFFFFFF), 0u);
    EXPECT_EQ(second->lock(0xFFFFFFFF), 0u); // no exclusion, even under the same name
    // Succeeds although both objects are already locked.
    EXPECT_TRUE(first->tryLock());
    first->unlock();
    second->unlock();
}
