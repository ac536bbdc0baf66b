/*
 * Keeps one process-wide factory pointer that is claimed and given up by compare-and-swap, so a
 * later factory neither displaces the first nor clears it when destroyed.
 */
#include "base/PlatformFactory.h"

#include <atomic>

namespace cpplib {

namespace {
std::atomic<PlatformFactory*> g_platform{nullptr};
}

PlatformFactory::PlatformFactory()
{
    PlatformFactory* none = nullptr;
    g_platform.compare_exchange_strong(none, this);
}

PlatformFactory::~PlatformFactory()
{
    PlatformFactory* self = this;
    g_platform.compare_exchange_strong(self, nullptr);
}

PlatformFactory* PlatformFactory::registered() { return g_platform.load(); }

} // namespace cpplib
