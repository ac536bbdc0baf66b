/*
 * Checks the capture side's shared crash state: the mask of handled crash types, clearing of the
 * guard context, time counted in front and in the background, and text fields. The tests work on
 * pointers to process-wide objects, so what one test changes is still there for the next. The
 * fixture resets only the app state and puts a fake clock in place of the real one; a test that
 * changes the context has to undo what could disturb others.
 */
#include "crashreport/capture/CrashContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The fake time in nanoseconds. The fixture does not reset it, so a test that depends on the time
// sets it first.
uint64_t gFakeNow = 0;
uint64_t fakeClock() { return gFakeNow; }

void notify(const nightjar::ReportWriter*) {}
void onCrash(nightjar::CrashContext*) {}
void deliver() {}

class CrashContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        nightjar::captureSetDurationClock(fakeClock);
        state = nightjar::captureGetAppState();
        *state = nightjar::CrashState{};
    }
    void TearDown() override { nightjar::captureSetDurationClock(nullptr); }

    nightjar::CrashState* state = nullptr;
};

// The first call has to give the mask 15, that is the four lowest bits. The mask is then narrowed
// to signals, and a second call must leave that choice alone.
TEST_F(CrashContextTest, DefaultTypesAreSetOnce)
{
    nightjar::CrashContext* context = nightjar::captureGetContext();
    nightjar::captureInitDefaultTypes();
    EXPECT_EQ(context->handledCrashTypes, 15u);
    context->handledCrashTypes = nightjar::CrashTypeSignal;
    nightjar::captureInitDefaultTypes();
    EXPECT_EQ(context->handledCrashTypes, uint32_t(nightjar::CrashTypeSignal));
    // The context outlives this test, so the full mask goes back for the tests after it.
    context->handledCrashTypes = nightjar::CrashTypeAll;
}

TEST_F(CrashContextTest, ClearingTheGuardContextKeepsCallbacksAndTracing)
{
    nightjar::CrashContext* context = nightjar::captureGetContext();
    nightjar::GuardContext& guard = context->guard;
    guard.onCrash = onCrash;
    guard.attemptDelivery = deliver;
    nightjar::captureSetThreadTracingEnabled(true);
    // From here the fields that describe one crash get values other than their defaults, so that a
    // field the clearing skipped would show.
    guard.handlingCrash = true;
    guard.offendingThread = 42;
    guard.crashReason = "reason";
    guard.allThreadsCount = 3;
    // Only a non-null pointer is needed here. It is compared and not read, so the address of the
    // guard itself will do.
    guard.signal.signalInfo = reinterpret_cast<const siginfo_t*>(&guard);
    // Callbacks and the tracing switch are settings and survive; what belongs to one crash goes
    // back to zero, false or null.
    nightjar::captureClearGuardContext(&guard);
    EXPECT_EQ(guard.onCrash, &onCrash);
    EXPECT_EQ(guard.attemptDelivery, &deliver);
    EXPECT_TRUE(guard.threadTracingEnabled);
    EXPECT_FALSE(guard.handlingCrash);
    EXPECT_EQ(guard.offendingThread, 0);
    EXPECT_EQ(guard.crashReason, nullptr);
    EXPECT_EQ(guard.allThreadsCount, 0);
    EXPECT_EQ(guard.signal.signalInfo, nullptr);

    nightjar::captureSetCrashNotifyCallback(notify);
    EXPECT_EQ(context->onCrashNotify, &notify);
    nightjar::captureSetCrashNotifyCallback(nullptr);
    // Clearing keeps this switch, so it has to be turned off by hand or it would stay on for later
    // tests.
    nightjar::captureSetThreadTracingEnabled(false);
    EXPECT_FALSE(guard.threadTracingEnabled);
}

TEST_F(CrashContextTest, DurationsAddUpToTheTimeSinceInstall)
{
    const uint64_t second = 1'000'000'000;
    // Counting starts at 10 s. The clock and the transition time are whole nanoseconds, the
    // durations are seconds as floating point.
    state->appLaunchTime = state->lastTransitionTime = 10 * second;
    state->applicationIsInForeground = true;

    gFakeNow = 13 * second;
    // If this call moved the transition time to 13 s without adding anything, the 3 s since launch
    // would be missing from the sums below.
    nightjar::captureUpdateForegroundState(true); // already in front: nothing changes
    EXPECT_EQ(state->activeDurationSinceLaunch, 0.0);
    EXPECT_EQ(state->lastTransitionTime, 10 * second);

    // Elapsed time goes to the state being left: 13 - 10 = 3 s in front. The next change adds 18 -
    // 13 = 5 s of background time in the same way.
    nightjar::captureUpdateForegroundState(false);
    EXPECT_DOUBLE_EQ(state->activeDurationSinceLaunch, 3.0);
    gFakeNow = 18 * second;
    nightjar::captureUpdateForegroundState(true);
    EXPECT_DOUBLE_EQ(state->backgroundDurationSinceLaunch, 5.0);
    gFakeNow = 20 * second + second / 2;
    // Adds the time of the current state without a change of state: 20.5 - 18 = 2.5, and 3 + 2.5 =
    // 5.5. The transition time moves along, so a further call does not count the same seconds
    // twice.
    nightjar::captureUpdateDurations();
    EXPECT_DOUBLE_EQ(state->activeDurationSinceLaunch, 5.5);
    // Both sums together are the whole time since launch, 20.5 - 10 = 10.5 s.
    EXPECT_DOUBLE_EQ(state->activeDurationSinceLaunch + state->backgroundDurationSinceLaunch, 10.5);
    EXPECT_EQ(state->lastTransitionTime, gFakeNow);

    // In the background the time before a report counts as background time.
    nightjar::captureUpdateForegroundState(false);
    gFakeNow += 2 * second;
    nightjar::captureUpdateDurations();
    EXPECT_DOUBLE_EQ(state->backgroundDurationSinceLaunch, 7.0);
}

TEST_F(CrashContextTest, TextFieldsOwnTheirCopies)
{
    nightjar::CrashContext* context = nightjar::captureGetContext();
    char text[] = "first";
    nightjar::captureSetContextText(&context->processName, text);
    // Changing the caller's buffer after the call shows that the field holds a copy and not the
    // pointer it was given.
    text[0] = 'F';
    EXPECT_STREQ(context->processName, "first");
    nightjar::captureSetContextText(&context->processName, "second");
    EXPECT_STREQ(context->processName, "second");
    // Null empties the field, which also leaves the shared context without this test's text.
    nightjar::captureSetContextText(&context->processName, nullptr);
    EXPECT_EQ(context->processName, nullptr);
}

} // namespace
