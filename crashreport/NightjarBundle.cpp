#include "crashreport/NightjarBundle.h"

#include <cerrno>
#include <mutex>

namespace {

std::mutex gMutex;
NightjarBundleInfo gInfo;

} // namespace

void njSetBundleInfo(const NightjarBundleInfo& info)
{
    std::lock_guard lock(gMutex);
    gInfo = info;
}

NightjarBundleInfo njBundleInfo()
{
    std::lock_guard lock(gMutex);
    return gInfo;
}

QString njProcessName() { return QString::fromLocal8Bit(program_invocation_short_name); }
