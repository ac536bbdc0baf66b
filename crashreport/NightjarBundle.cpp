/*
 * Keeps one process-wide bundle description behind a mutex and hands it out by value, so callers
 * never hold a reference into it.
 */
#include "crashreport/NightjarBundle.h"

#include <cerrno>
#include <mutex>

namespace {

std::mutex gBundleMutex;
NightjarBundleInfo gInfo;

} // namespace

void njSetBundleInfo(const NightjarBundleInfo& info)
{
    std::lock_guard lock(gBundleMutex);
    gInfo = info;
}

NightjarBundleInfo njBundleInfo()
{
    std::lock_guard lock(gBundleMutex);
    return gInfo;
}

QString njProcessName() { return QString::fromLocal8Bit(program_invocation_short_name); }
