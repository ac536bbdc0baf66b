/*
 * Holds the process-wide crash context and the few operations that change it: setters, the reset
 * of the guard part before a crash is recorded, and the bookkeeping of foreground and background
 * time. Both duration functions read the replaceable clock, add the time since lastTransitionTime
 * to one of two totals and then move lastTransitionTime to now, so no stretch of time is counted
 * twice.
 */
#include "crashreport/capture/CrashContext.h"

#include "crashreport/capture/MonotonicClock.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace nightjar {

namespace {

CrashContext gContext;
std::atomic<bool> gDefaultTypesSet{false};
std::atomic<uint64_t (*)()> gClock{monotonicTicks};

uint64_t now() { return gClock.load(std::memory_order_acquire)(); }

} // namespace

CrashContext* captureGetContext() { return &gContext; }

CrashState* captureGetAppState() { return &gContext.state; }

void captureSetCrashNotifyCallback(CrashNotifyCallback callback) { gContext.onCrashNotify = callback; }

void captureSetThreadTracingEnabled(bool enabled) { gContext.guard.threadTracingEnabled = enabled; }

void captureInitDefaultTypes()
{
    // The exchange lets only the first call write the mask, so a later call cannot undo a narrower
    // choice made in between.
    if (!gDefaultTypesSet.exchange(true))
        gContext.handledCrashTypes = CrashTypeAll;
}

void captureSetContextText(char** field, const char* value)
{
    // The old text is freed last, so value may point into it. The field ends up null when strdup
    // fails.
    char* old = *field;
    *field = value ? strdup(value) : nullptr;
    free(old);
}

void captureClearGuardContext(GuardContext* guard)
{
    // What must outlive the memset is copied out first; a new field that has to survive from one
    // crash to the next needs the same treatment here.
    const auto onCrash = guard->onCrash;
    const auto attemptDelivery = guard->attemptDelivery;
    const bool threadTracingEnabled = guard->threadTracingEnabled;
    ThreadId reserved[2] = {guard->reservedThreads[0], guard->reservedThreads[1]};
    memset(static_cast<void*>(guard), 0, sizeof *guard);
    guard->onCrash = onCrash;
    guard->attemptDelivery = attemptDelivery;
    guard->threadTracingEnabled = threadTracingEnabled;
    guard->reservedThreads[0] = reserved[0];
    guard->reservedThreads[1] = reserved[1];
}

void captureUpdateForegroundState(bool inForeground)
{
    CrashState& state = gContext.state;
    if (state.applicationIsInForeground == inForeground)
        return;
    const uint64_t time = now();
    // The elapsed time belongs to the state being left, which is why coming to the foreground adds
    // to the background total.
    const double elapsed = secondsBetweenTicks(state.lastTransitionTime, time);
    if (inForeground) {
        state.backgroundDurationSinceLaunch += elapsed;
    } else {
        state.activeDurationSinceLaunch += elapsed;
    }
    state.applicationIsInForeground = inForeground;
    state.lastTransitionTime = time;
}

void captureUpdateDurations()
{
    CrashState& state = gContext.state;
    const uint64_t time = now();
    // Before any transition the time counts from launch. With a transition at 10 s, a call at 25 s
    // adds 15 s, and a change at 30 s then adds only the remaining 5 s.
    const uint64_t since = state.lastTransitionTime ? state.lastTransitionTime : state.appLaunchTime;
    const double elapsed = secondsBetweenTicks(since, time);
    if (state.applicationIsInForeground) {
        state.activeDurationSinceLaunch += elapsed;
    } else {
        state.backgroundDurationSinceLaunch += elapsed;
    }
    state.lastTransitionTime = time;
}

void captureSetDurationClock(uint64_t (*clock)()) { gClock.store(clock ? clock : monotonicTicks); }

} // namespace nightjar
