/*
 * Holds the process-wide idle limit in an atomic, so one thread may change it while others read
 * it.
 */
#include "base/posix/HTTPIdleTimeout.h"

#include <atomic>

namespace {

std::atomic<long long> idleTimeoutMilliseconds{60 * 1000};

} // namespace

std::chrono::milliseconds httpIdleTimeout() { return std::chrono::milliseconds(idleTimeoutMilliseconds.load()); }

void setHTTPIdleTimeoutForTesting(std::chrono::milliseconds timeout) { idleTimeoutMilliseconds = timeout.count(); }
