#pragma once

#include "crashreport/capture/Threads.h"

#include <csignal>
#include <cstdint>
#include <ucontext.h>

namespace nightjar {

// The kinds of crash, a mask. Linux has no Mach exceptions and no NSExceptions; their bits are
// kept so that masks mean the same everywhere.
enum CrashType : uint32_t {
    CrashTypeMachException = 1,
    CrashTypeSignal = 2,
    CrashTypeCPPException = 4,
    CrashTypeNSException = 8,
    CrashTypeAll = 15,
};

struct ReportWriter;
struct CrashContext;

// Writes the client's own fields into a crash report.
using CrashNotifyCallback = void (*)(const ReportWriter* writer);

struct CrashState {
    double activeDurationSinceLaunch;     // seconds in the foreground
    double backgroundDurationSinceLaunch; // seconds in the background
    bool crashedLastLaunch;
    bool crashedThisLaunch;
    uint64_t appLaunchTime;      // monotonic ticks at install
    uint64_t lastTransitionTime; // monotonic ticks of the last foreground change
    bool applicationIsInForeground;
    // The errno that kept this launch's crash report from being written, 0 when none did; and
    // what the last launch's crash-state file said of its own.
    int reportError;
    int lastLaunchReportError;
};

// What every guard fills when it catches a crash.
struct GuardContext {
    void (*onCrash)(CrashContext* context);
    void (*attemptDelivery)();
    bool threadTracingEnabled;
    ThreadId reservedThreads[2]; // Linux has no handler threads of its own: both stay 0

    bool handlingCrash;
    bool crashedDuringCrashHandling;
    bool registersAreValid;
    bool isStackOverflow;
    ThreadId offendingThread;
    uintptr_t faultAddress;
    uint32_t crashType;
    const char* crashReason;
    const uintptr_t* stackTrace;
    int stackTraceLength;

    ThreadId allThreads[kMaximumThreads];
    int allThreadsCount;
    int32_t threadRunStates[kMaximumThreads];
    ThreadId threadsToResume[kMaximumThreads];
    int threadsToResumeCount;

    struct {
        uint32_t type;
        uint64_t code;
        uint64_t subcode;
    } machException;
    struct {
        const char* name;
        const char* userInfo;
    } nsException;
    struct {
        const char* name; // the type's mangled name
    } cppException;
    struct {
        const ucontext_t* userContext;
        const siginfo_t* signalInfo;
    } signal;
};

// The one process-wide record shared by the capture engine, its guards and the report writer.
// It lives in static storage so that crash-time code reaches it without allocating.
struct CrashContext {
    char* crashID;
    char* processName;
    char* systemInfo; // a JSON document
    uint32_t handledCrashTypes;
    CrashNotifyCallback onCrashNotify;
    char* crashReportPath;
    char* recrashReportPath;
    CrashState state;
    GuardContext guard;
};

CrashContext* captureGetContext();
CrashState* captureGetAppState();
void captureSetCrashNotifyCallback(CrashNotifyCallback callback);
void captureSetThreadTracingEnabled(bool enabled);

// Sets the handled crash types to all four, once per process.
void captureInitDefaultTypes();

// Stores a copy of value (or nothing for nullptr) in one of the context's text fields, freeing
// the old one. Run time only.
void captureSetContextText(char** field, const char* value);

// Zeroes the guard context for a new crash, keeping its callbacks, the thread-tracing flag and
// the reserved threads.
void captureClearGuardContext(GuardContext* guard);

// A foreground change: the time since the last change counts as background time when coming to
// the foreground and as active time when leaving it. The value already held changes nothing.
void captureUpdateForegroundState(bool inForeground);

// Before a report: adds the time since the last change to the current state's duration.
void captureUpdateDurations();

// The clock of the durations; tests pass their own, nullptr restores the monotonic clock.
void captureSetDurationClock(uint64_t (*clock)());

} // namespace nightjar
