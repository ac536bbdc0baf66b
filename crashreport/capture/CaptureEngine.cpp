#include "crashreport/capture/CaptureEngine.h"

#include "crashreport/capture/BufferedWriter.h"
#include "crashreport/capture/CrashDeadline.h"
#include "crashreport/capture/Debugger.h"
#include "crashreport/capture/JsonEncoder.h"
#include "crashreport/capture/LoaderLock.h"
#include "crashreport/capture/ReportWriter.h"
#include "crashreport/capture/TableUnwind.h"
#include "crashreport/capture/ThreadSuspension.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nightjar {

namespace {

constexpr int kCrashStateBufferSize = 256;

std::atomic<ThreadId> gFirstCrash{0};
std::atomic<ThreadId> gHandlingThread{0};
std::atomic<int> gHandled{0};
std::atomic<bool> gThreadsSuspended{false};
char* gCrashStatePath = nullptr;

// How far the on-crash handler got, for the deadline.
enum class Writing { NotBegun, Begun, Done };
std::atomic<Writing> gWriting{Writing::NotBegun};

struct GuardEntry {
    uint32_t type;
    bool (*install)(GuardContext*);
    void (*uninstall)();
};

const GuardEntry kGuards[] = {
    {CrashTypeMachException, installMachExceptionGuard, uninstallMachExceptionGuard},
    {CrashTypeSignal, installSignalGuard, uninstallSignalGuard},
    {CrashTypeCPPException, installCppExceptionGuard, uninstallCppExceptionGuard},
    {CrashTypeNSException, installNSExceptionGuard, uninstallNSExceptionGuard},
};

// The signal the process ends by: the crash's own, or SIGABRT for an exception.
int endingSignal(const GuardContext& guard)
{
    if (guard.crashType == CrashTypeSignal && guard.signal.signalInfo)
        return guard.signal.signalInfo->si_signo;
    return SIGABRT;
}

// The deadline passed: the process ends now, by its crash's signal and that signal's default action.
void endAtDeadline()
{
    const int signal = endingSignal(captureGetContext()->guard);
    struct sigaction reset {};
    reset.sa_handler = SIG_DFL;
    sigemptyset(&reset.sa_mask);
    sigaction(signal, &reset, nullptr);
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    syscall(SYS_tgkill, getpid(), currentThread(), signal);
    _exit(128 + signal);
}

// The handler went too long without progress (it waits on a lock a thread holds that cannot go
// on, or on a file system that does not answer). Walks by the tables end, since they take the
// loader's lock; a report not begun is written now by the frame records, one being written is
// kept as far as it got.
void writeAtDeadline()
{
    disableTableUnwinding();
    CrashContext* context = captureGetContext();
    switch (gWriting.load()) {
    case Writing::NotBegun:
        suspendThreadsForCrash(&context->guard);
        if (context->guard.onCrash)
            context->guard.onCrash(context);
        break;
    case Writing::Begun: finishReportUnderway(); break;
    case Writing::Done: break;
    }
}

} // namespace

bool beginHandlingCrash(ThreadId offendingThread)
{
    GuardContext& guard = captureGetContext()->guard;
    ThreadId expected = 0;
    if (gFirstCrash.compare_exchange_strong(expected, offendingThread)) {
        gHandlingThread.store(currentThread());
        captureClearGuardContext(&guard);
        guard.handlingCrash = true;
        guard.offendingThread = offendingThread;
        return true;
    }
    if (offendingThread == gHandlingThread.load()) {
        uninstallGuards(CrashTypeMachException | CrashTypeSignal);
        captureClearGuardContext(&guard);
        guard.handlingCrash = true;
        guard.crashedDuringCrashHandling = true;
        guard.offendingThread = offendingThread;
        return true;
    }
    const timespec step{0, 100'000'000};
    while (gHandled.load() == 0)
        nanosleep(&step, nullptr);
    return false;
}

void markCrashHandled() { gHandled.exchange(1); }

void suspendThreadsForCrash(GuardContext* guard)
{
    if (gThreadsSuspended.exchange(true))
        return;
    const int count = listThreads(guard->allThreads, kMaximumThreads);
    guard->allThreadsCount = count < 0 ? 0 : count;
    guard->threadsToResumeCount = 0;
    for (int i = 0; i < guard->allThreadsCount; ++i) {
        const ThreadId thread = guard->allThreads[i];
        guard->threadRunStates[i] = threadRunState(thread);
        if (thread != guard->reservedThreads[0] && thread != guard->reservedThreads[1]) {
            guard->threadsToResume[guard->threadsToResumeCount++] = thread;
        }
    }
    suspendThreads(guard->threadsToResume, guard->threadsToResumeCount);
}

void resumeThreadsForCrash(GuardContext* guard)
{
    if (!gThreadsSuspended.load())
        return;
    resumeThreads();
    guard->threadsToResumeCount = 0;
    gThreadsSuspended.store(false);
}

void handleCrash(GuardContext* guard, uint32_t guardsToUninstall)
{
    armCrashDeadline();
    // Taken before any thread is stopped: then no stopped thread can hold it.
    auto stopWriteAndResume = [guard, guardsToUninstall] {
        suspendThreadsForCrash(guard);
        if (guard->onCrash)
            guard->onCrash(captureGetContext());
        uninstallGuards(guardsToUninstall);
        resumeThreadsForCrash(guard);
    };
    withLoaderLockHeld(stopWriteAndResume);
    disarmCrashDeadline();
    markCrashHandled();
}

void setCrashStatePath(const char* path)
{
    char* old = gCrashStatePath;
    gCrashStatePath = path ? strdup(path) : nullptr;
    free(old);
}

const char* crashStatePath() { return gCrashStatePath; }

int reserveCrashStateFile()
{
    if (!gCrashStatePath)
        return ENOENT;
    const int fd = open(gCrashStatePath, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    const int error = posix_fallocate(fd, 0, kCrashStateBufferSize);
    if (error != 0)
        (void)!ftruncate(fd, 0);
    close(fd);
    return error;
}

int writeCrashStateFile()
{
    if (!gCrashStatePath)
        return -ENOENT;
    // Rewritten in place: the blocks it has keep it writable on a full disk.
    const int fd = open(gCrashStatePath, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -errno;
    char buffer[kCrashStateBufferSize];
    BufferedWriter file;
    bufferedWriterOpen(&file, fd, buffer, sizeof buffer);
    JsonEncodeContext encoder;
    jsonBeginEncode(&encoder, false, bufferedWriterJsonCallback, &file);
    const CrashState* state = captureGetAppState();
    int error = jsonBeginObject(&encoder, nullptr);
    if (!error)
        error = jsonAddIntegerElement(&encoder, "version", 1);
    if (!error)
        error = jsonAddBooleanElement(&encoder, "crashedLastLaunch", state->crashedThisLaunch);
    if (!error && state->reportError != 0)
        error = jsonAddIntegerElement(&encoder, "reportError", state->reportError);
    const int ended = jsonEndEncode(&encoder);
    if (!error)
        error = ended;
    if (!bufferedWriterFlush(&file) && !error)
        error = JsonErrorCannotAddData;
    const off_t length = lseek(fd, 0, SEEK_CUR);
    if (!error && (length < 0 || ftruncate(fd, length) != 0))
        error = JsonErrorCannotAddData;
    close(fd);
    return error;
}

void onCrash(CrashContext* context)
{
    // A file-size limit cuts the report short instead of ending the process inside the handler:
    // with SIGXFSZ held a write past the limit fails with EFBIG. One raised meanwhile is taken
    // off before the mask is put back, so that it is no crash of its own.
    sigset_t fileSizeSignal;
    sigemptyset(&fileSizeSignal);
    sigaddset(&fileSizeSignal, SIGXFSZ);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &fileSizeSignal, &previousMask);

    gWriting.store(Writing::Begun);
    captureUpdateDurations();
    context->state.crashedThisLaunch = true;
    const bool crashStateKept = writeCrashStateFile() == 0;
    if (context->guard.crashedDuringCrashHandling) {
        writeMinimalReport(context, context->recrashReportPath);
    } else {
        // The next launch says why, where nothing of the crash could be kept.
        context->state.reportError = writeStandardReport(context, context->crashReportPath, crashStateKept);
        if (context->state.reportError != 0 && crashStateKept)
            writeCrashStateFile();
    }
    gWriting.store(Writing::Done);

    sigset_t pending;
    const timespec now{0, 0};
    while (sigpending(&pending) == 0 && sigismember(&pending, SIGXFSZ))
        sigtimedwait(&fileSizeSignal, nullptr, &now);
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

uint32_t installGuards(uint32_t mask)
{
    GuardContext& guard = captureGetContext()->guard;
    captureClearGuardContext(&guard);
    guard.onCrash = onCrash;
    if (isDebuggerAttached())
        return 0;
    // Loaded now, at run time, so that crash-time walks can read stacks by the unwind tables.
    loadTableUnwinder();
    installCrashDeadline(writeAtDeadline, endAtDeadline);
    uint32_t installed = 0;
    for (const GuardEntry& entry : kGuards) {
        if ((mask & entry.type) && entry.install(&guard))
            installed |= entry.type;
    }
    return installed;
}

void uninstallGuards(uint32_t mask)
{
    for (const GuardEntry& entry : kGuards) {
        if (mask & entry.type)
            entry.uninstall();
    }
}

} // namespace nightjar
