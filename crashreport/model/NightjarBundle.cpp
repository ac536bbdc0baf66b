#include "crashreport/model/NightjarBundle.h"

#include <cerrno>
#include <mutex>

namespace {

std::mutex gBundleMutex;
NightjarBundleInfo gInfo;

} // namespace

void nightjarSetBundleInfo(const NightjarBundleInfo& info)
{
    std::lock_guard lock(gBundleMutex);
    gInfo = info;
}

NightjarBundleInfo nightjarBundleInfo()
{
    std::lock_guard lock(gBundleMutex);
    return gInfo;
}

QString nightjarProcessName() { return QString::fromLocal8Bit(program_invocation_short_name); }
