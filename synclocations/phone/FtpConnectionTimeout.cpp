/*
 * Keeps one number of seconds in an atomic, so threads may read and set it without a lock.
 */
#include "synclocations/phone/FtpConnectionTimeout.h"

#include <atomic>

namespace {

constexpr uint32_t kDefaultTimeout = 5;
std::atomic<uint32_t> g_timeout{kDefaultTimeout};

} // namespace

uint32_t getFtpConnectionTimeout() { return g_timeout; }

void setFtpConnectionTimeout(uint32_t seconds) { g_timeout = seconds ? seconds : kDefaultTimeout; }
