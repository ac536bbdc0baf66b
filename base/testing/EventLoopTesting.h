#pragma once
#include <functional>

namespace kestrintesting {

// Makes the process's QCoreApplication when there is none yet; call it on the main thread.
void ensureQtApplication();

// Turns the calling thread's event loop until done() answers true; false after the time-out.
bool runEventsUntil(const std::function<bool()>& done, int timeoutMilliseconds = 10000);

// Turns the calling thread's event loop until every event posted before the call has been handled:
// what an action left queued has run, however slow the machine.
bool runEventsPostedSoFar();

// Turns the calling thread's event loop for the given time.
void runEventsFor(int milliseconds);

} // namespace kestrintesting
