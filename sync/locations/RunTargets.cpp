#include "sync/locations/RunTargets.h"

#include <atomic>

namespace Sync {

namespace {

std::atomic<bool> g_ftpTimeoutForced{false};

} // namespace

void forceFtpTransferTimeout(bool force) { g_ftpTimeoutForced = force; }

bool isFtpTransferTimeoutForced() { return g_ftpTimeoutForced; }

} // namespace Sync
