#pragma once

#include "crashreport/capture/MachineContext.h"
#include "crashreport/capture/Threads.h"

namespace nightjar {

// Linux cannot stop another thread from inside the process, so each thread stops itself: a
// real-time signal sent with tgkill makes its handler save the thread's registers, acknowledge
// and wait on a futex until resumed. Suspending and resuming are safe in a signal handler.

// Chooses the signal (the first real-time one whose action is the default) and installs its
// handler; once per process. False when every candidate is taken.
bool installThreadSuspension();

// Callers that walk the stopped threads by the unwind tables hold the loader's lock from before the
// first is stopped until they run again (LoaderLock.h).

// Stops every listed thread except the calling one and waits at most 200 ms in all for them to
// answer; a thread that did not answer (it blocks the signal, or has exited) has no context.
// Returns the number stopped. A second call before resumeThreads does nothing and returns 0.
int suspendThreads(const ThreadId* threads, int count);

// Releases the threads of the last suspension and waits until each has left its handler.
void resumeThreads();

// The registers of a thread while it is stopped; false for a thread that did not answer.
bool suspendedThreadContext(ThreadId thread, MachineContext* context);

} // namespace nightjar
