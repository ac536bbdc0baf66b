/*
 * Checks the thread queries against the running process itself: the list against /proc/self/task,
 * names against the pthread calls, and run states against a thread that sleeps and one that is
 * running. WaitingThread supplies the other threads. Once constructed it has a valid id, and it
 * stays parked until its destructor releases and joins it, so the id remains in use for as long as
 * a test needs it.
 */
#include "crashreport/capture/Threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// A thread that waits on a condition variable until released.
class WaitingThread {
public:
    // Returns only after the new thread has set started_, which follows the store to id_, so id()
    // never gives the initial 0 to a caller. Both directions share one condition variable, and the
    // predicates tell the two wake-ups apart.
    WaitingThread()
        : thread_([this] {
              id_ = nightjar::currentThread();
              std::unique_lock lock(mutex_);
              started_ = true;
              changed_.notify_all();
              changed_.wait(lock, [this] { return released_; });
          })
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return started_; });
    }
    ~WaitingThread()
    {
        {
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        changed_.notify_all();
        // Joined here, while the mutex and the condition variable that the thread uses still
        // exist.
        thread_.join();
    }
    nightjar::ThreadId id() const { return id_; }
    pthread_t handle() { return thread_.native_handle(); }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool started_ = false;
    bool released_ = false;
    std::atomic<nightjar::ThreadId> id_{0};
    // Declared last, so that everything the thread touches is initialised before it starts.
    std::thread thread_;
};

TEST(Threads, ListMatchesTheTaskFolder)
{
    WaitingThread first, second;
    std::vector<nightjar::ThreadId> listed(nightjar::kMaximumThreads);
    listed.resize(nightjar::listThreads(listed.data(), nightjar::kMaximumThreads));
    std::vector<nightjar::ThreadId> entries;
    // Linux names each entry of this folder after a thread id in decimal. Neither side promises an
    // order, so both lists are sorted before they are compared.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        entries.push_back(std::stoi(entry.path().filename().string()));
    }
    std::sort(listed.begin(), listed.end());
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(listed, entries);
    EXPECT_NE(std::find(listed.begin(), listed.end(), first.id()), listed.end());
    EXPECT_NE(std::find(listed.begin(), listed.end(), nightjar::currentThread()), listed.end());

    // At least three threads are alive here, so a result of 1 shows that the capacity limits the
    // listing.
    nightjar::ThreadId one[1];
    EXPECT_EQ(nightjar::listThreads(one, 1), 1);
}

TEST(Threads, NamesOfOtherThreadsAndOfTheCallingOne)
{
    WaitingThread named;
    // Linux allows 15 characters and a terminator for a thread name; this one has 14.
    ASSERT_EQ(pthread_setname_np(named.handle(), "kestrin worker"), 0);
    char name[64];
    ASSERT_TRUE(nightjar::threadName(named.id(), name, sizeof name));
    EXPECT_STREQ(name, "kestrin worker");
    // Five bytes leave room for four characters and the terminator, so the name is cut to "kest".
    char shortBuffer[5];
    ASSERT_TRUE(nightjar::threadName(named.id(), shortBuffer, sizeof shortBuffer));
    EXPECT_STREQ(shortBuffer, "kest");

    char own[64];
    char expected[64];
    ASSERT_EQ(pthread_getname_np(pthread_self(), expected, sizeof expected), 0);
    ASSERT_TRUE(nightjar::threadName(nightjar::currentThread(), own, sizeof own));
    EXPECT_STREQ(own, expected);

    // Linux hands out no thread id this large, so the lookup has to fail.
    EXPECT_FALSE(nightjar::threadName(0x7fffffff, name, sizeof name));
    EXPECT_FALSE(nightjar::threadQueueName(named.id(), name, sizeof name));
}

TEST(Threads, RunStates)
{
    WaitingThread sleeper;
    // It may still be on its way into the wait.
    int state = nightjar::RunStateUnknown;
    // Up to 1000 tries with a sleep of at least 1 ms between them, so a slow start gets about a
    // second before the check below fails.
    for (int attempt = 0; attempt < 1000 && state != nightjar::RunStateWaiting; ++attempt) {
        state = nightjar::threadRunState(sleeper.id());
        if (state != nightjar::RunStateWaiting)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(state, nightjar::RunStateWaiting);
    EXPECT_EQ(nightjar::threadRunState(nightjar::currentThread()), nightjar::RunStateRunning);
    EXPECT_EQ(nightjar::threadRunState(0x7fffffff), nightjar::RunStateUnknown);
}

} // namespace
