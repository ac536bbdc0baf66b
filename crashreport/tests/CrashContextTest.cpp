#include "crashreport/capture/CrashContext.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

uint64_t gFakeNow = 0;
uint64_t fakeClock() { return gFakeNow; }

void notify(const talon::ReportWriter*) {}
void onCrash(talon::CrashContext*) {}
void deliver() {}

class CrashContextTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        talon::talonSetDurationClock(fakeClock);
        state = talon::talonGetAppState();
        *state = talon::CrashState{};
    }
    void TearDown() override { talon::talonSetDurationClock(nullptr); }

    talon::CrashState* state = nullptr;
};

TEST_F(CrashContextTest, DefaultTypesAreSetOnce)
{
    talon::CrashContext* context = talon::talonGetContext();
    talon::talonInitDefaultTypes();
    EXPECT_EQ(context->handledCrashTypes, 15u);
    context->handledCrashTypes = talon::CrashTypeSignal;
    talon::talonInitDefaultTypes();
    EXPECT_EQ(context->handledCrashTypes, uint32_t(talon::CrashTypeSignal));
    context->handledCrashTypes = talon::CrashTypeAll;
}

TEST_F(CrashContextTest, ClearingTheGuardContextKeepsCallbacksAndTracing)
{
    talon::CrashContext* context = talon::talonGetContext();
    talon::GuardContext& guard = context->guard;
    guard.onCrash = onCrash;
    guard.attemptDelivery = deliver;
    talon::talonSetThreadTracingEnabled(true);
    guard.handlingCrash = true;
    guard.offendingThread = 42;
    guard.crashReason = "reason";
    guard.allThreadsCount = 3;
    guard.signal.signalInfo = reinterpret_cast<const siginfo_t*>(&guard);
    talon::talonClearGuardContext(&guard);
    EXPECT_EQ(guard.onCrash, &onCrash);
    EXPECT_EQ(guard.attemptDelivery, &deliver);
    EXPECT_TRUE(guard.threadTracingEnabled);
    EXPECT_FALSE(guard.handlingCrash);
    EXPECT_EQ(guard.offendingThread, 0);
    EXPECT_EQ(guard.crashReason, nullptr);
    EXPECT_EQ(guard.allThreadsCount, 0);
    EXPECT_EQ(guard.signal.signalInfo, nullptr);

    talon::talonSetCrashNotifyCallback(notify);
    EXPECT_EQ(context->onCrashNotify, &notify);
    talon::talonSetCrashNotifyCallback(nullptr);
    talon::talonSetThreadTracingEnabled(false);
    EXPECT_FALSE(guard.threadTracingEnabled);
}

TEST_F(CrashContextTest, DurationsAddUpToTheTimeSinceInstall)
{
    const uint64_t second = 1'000'000'000;
    state->appLaunchTime = state->lastTransitionTime = 10 * second;
    state->applicationIsInForeground = true;

    gFakeNow = 13 * second;
    talon::talonUpdateForegroundState(true); // already in front: nothing changes
    EXPECT_EQ(state->activeDurationSinceLaunch, 0.0);
    EXPECT_EQ(state->lastTransitionTime, 10 * second);

    talon::talonUpdateForegroundState(false);
    EXPECT_DOUBLE_EQ(state->activeDurationSinceLaunch, 3.0);
    gFakeNow = 18 * second;
    talon::talonUpdateForegroundState(true);
    EXPECT_DOUBLE_EQ(state->backgroundDurationSinceLaunch, 5.0);
    gFakeNow = 20 * second + second / 2;
    talon::talonUpdateDurations();
    EXPECT_DOUBLE_EQ(state->activeDurationSinceLaunch, 5.5);
    EXPECT_DOUBLE_EQ(state->activeDurationSinceLaunch + state->backgroundDurationSinceLaunch, 10.5);
    EXPECT_EQ(state->lastTransitionTime, gFakeNow);

    // In the background the time before a report counts as background time.
    talon::talonUpdateForegroundState(false);
    gFakeNow += 2 * second;
    talon::talonUpdateDurations();
    EXPECT_DOUBLE_EQ(state->backgroundDurationSinceLaunch, 7.0);
}

TEST_F(CrashContextTest, TextFieldsOwnTheirCopies)
{
    talon::CrashContext* context = talon::talonGetContext();
    char text[] = "first";
    talon::talonSetContextText(&context->processName, text);
    text[0] = 'F';
    EXPECT_STREQ(context->processName, "first");
    talon::talonSetContextText(&context->processName, "second");
    EXPECT_STREQ(context->processName, "second");
    talon::talonSetContextText(&context->processName, nullptr);
    EXPECT_EQ(context->processName, nullptr);
}

} // namespace
