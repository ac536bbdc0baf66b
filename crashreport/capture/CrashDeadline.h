#pragma once

#include <cstdint>

namespace nightjar {

// A bound on every wait of the crash handler: a timer on the handling thread whose signal, when
// the handler has made no progress for a while, runs the expiry action (write what was gathered,
// end the process). Progress (frames walked, bytes written) moves the deadline on, so that a deep
// but moving walk is never cut; a wait (a lock, a file system that does not answer) is.

// How long the handler may go without progress.
constexpr uint64_t kCrashStallNanoseconds = 10'000'000'000;

// Run time, at install: takes a real-time signal whose action is the default and gives it the
// handler. The first expiry runs writeAndEnd; one while that still runs (it stalled too) runs end.
// False when no signal is free: crash handling is then unbounded.
bool installCrashDeadline(void (*writeAndEnd)(), void (*end)());

// Crash time, on the handling thread: starts (or restarts) the timer with the stall bound. The
// timer's signal is unblocked on this thread.
void armCrashDeadline();

// Crash time: progress was made. Cheap (a look at the clock); moves the deadline on at most every
// 50 ms. Does nothing while no deadline is armed.
void crashDeadlineProgress();

// Crash time: the handler is done; the timer goes.
void disarmCrashDeadline();

} // namespace nightjar
