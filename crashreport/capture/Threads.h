#pragma once

#include <cstddef>
#include <sys/types.h>

namespace nightjar {

// A thread is its Linux thread id; two ids are the same thread only when equal.
using ThreadId = pid_t;

constexpr int kMaximumThreads = 1000;

// Run states as the reports number them.
enum ThreadRunState {
    RunStateUnknown = -1,
    RunStateRunning = 1,
    RunStateStopped = 2,
    RunStateWaiting = 3,
    RunStateUninterruptible = 4,
    RunStateHalted = 5
};

// Everything here is safe in a signal handler: system calls and fixed buffers only.

ThreadId currentThread();

// The threads of this process from /proc/self/task, at most maximum; -1 when it cannot be read.
int listThreads(ThreadId* threads, int maximum);

// The run state of a thread of this process from its stat file.
int threadRunState(ThreadId thread);

// The thread's name; false when it cannot be read or the buffer holds no byte.
bool threadName(ThreadId thread, char* buffer, size_t size);

// Linux threads carry no dispatch-queue label: always false.
bool threadQueueName(ThreadId thread, char* buffer, size_t size);

} // namespace nightjar
