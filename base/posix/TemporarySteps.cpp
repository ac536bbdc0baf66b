/*
 * Keeps one process-wide observer in an atomic pointer, read once per step so the null check and
 * the call use the same function.
 */
#include "base/posix/TemporarySteps.h"

#include <atomic>

namespace platformlibposix {

namespace {
std::atomic<void (*)(TemporaryStep)> s_observer{nullptr};
} // namespace

void observeTemporarySteps(void (*observer)(TemporaryStep)) { s_observer = observer; }

void reachTemporaryStep(TemporaryStep step)
{
    if (void (*const observer)(TemporaryStep) = s_observer)
        observer(step);
}

} // namespace platformlibposix
