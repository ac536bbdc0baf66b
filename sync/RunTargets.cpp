/*
 * Keeps one process-wide set of run targets, handed out and replaced as a whole under a mutex,
 * beside an independent atomic flag that needs no lock.
 */
#include "sync/RunTargets.h"

#include <atomic>
#include <mutex>

namespace Sync {

namespace {

std::atomic<bool> g_ftpTimeoutForced{false};
std::mutex g_currentRunMutex;

// The caller must hold g_currentRunMutex, since the reference is to the shared object itself.
CurrentRunTargets& storedTargets()
{
    static CurrentRunTargets targets;
    return targets;
}

} // namespace

CurrentRunTargets currentRunTargets()
{
    std::lock_guard lock(g_currentRunMutex);
    return storedTargets();
}

void setCurrentRunTargets(CurrentRunTargets targets)
{
    std::lock_guard lock(g_currentRunMutex);
    storedTargets() = std::move(targets);
}

void forceFtpTransferTimeout(bool force) { g_ftpTimeoutForced = force; }

bool isFtpTransferTimeoutForced() { return g_ftpTimeoutForced; }

} // namespace Sync
