#pragma once

#include <cstddef>

namespace nightjar {

// Every thread gets an alternate signal stack of its own, so that a stack overflow on any thread
// still reaches the signal guard: the process's pthread_create (defined here, ahead of the C
// library's) starts each new thread with one, remembers where the thread's stack ends, and
// removes the signal stack when the thread ends. What it was handed (the routine and its
// argument) stays allocated and listed in static storage until then, where a leak checker finds
// the argument. Threads the C library makes internally (timers, name lookups) and the main thread
// do not pass through it.

constexpr size_t kSignalStackSize = 0x20000;

// Gives the calling thread an alternate signal stack for the rest of its life, unless it has one
// of at least kSignalStackSize. Run time only.
bool giveCallingThreadASignalStack();

} // namespace nightjar
