#include "crashreport/capture/CaptureEngine.h"

#include "crashreport/capture/MachineContext.h"
#include "crashreport/capture/ThreadSignalStacks.h"
#include "crashreport/capture/ThreadStacks.h"

#include <atomic>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace nightjar {

namespace {

// SIGXFSZ: a write past the file-size limit ends the process unless handled.
const int kFatalSignals[] = {SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE, SIGSEGV, SIGSYS, SIGTRAP, SIGXFSZ};
constexpr int kFatalSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

std::atomic<bool> gInstalled{false};
std::atomic<bool> gEnabled{false};
GuardContext* gGuard = nullptr;
struct sigaction* gPreviousActions = nullptr;

int fatalSignalIndex(int signal)
{
    for (int i = 0; i < kFatalSignalCount; ++i) {
        if (kFatalSignals[i] == signal)
            return i;
    }
    return -1;
}

// Hands the signal to whatever handled it before, so that the process ends as it would have.
void passOn(int signal, siginfo_t* info, void* userContext)
{
    const int index = fatalSignalIndex(signal);
    if (index < 0)
        return;
    const struct sigaction& previous = gPreviousActions[index];
    if (previous.sa_flags & SA_SIGINFO) {
        previous.sa_sigaction(signal, info, userContext);
    } else if (previous.sa_handler == SIG_IGN) {
        return;
    } else if (previous.sa_handler != SIG_DFL) {
        previous.sa_handler(signal);
    } else {
        struct sigaction reset {};
        reset.sa_handler = SIG_DFL;
        sigemptyset(&reset.sa_mask);
        sigaction(signal, &reset, nullptr);
        // The signal is blocked while its handler runs only without SA_NODEFER; unblock it so
        // that raising it ends the process now.
        sigset_t just;
        sigemptyset(&just);
        sigaddset(&just, signal);
        pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
        raise(signal);
    }
}

// Only a fault has an address the stack can have run into.
bool overflowedTheStack(int signal, const siginfo_t* info, const ucontext_t* userContext)
{
    MachineContext machine;
    return info && (signal == SIGSEGV || signal == SIGBUS) && machineContextFromUserContext(userContext, &machine) &&
           isStackOverflowFault(reinterpret_cast<uintptr_t>(info->si_addr), stackPointer(machine));
}

void handleSignal(int signal, siginfo_t* info, void* userContext)
{
    if (gEnabled.load() && beginHandlingCrash(currentThread())) {
        GuardContext* guard = gGuard;
        guard->crashType = CrashTypeSignal;
        guard->registersAreValid = true;
        guard->faultAddress = reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr);
        guard->signal.userContext = static_cast<const ucontext_t*>(userContext);
        guard->signal.signalInfo = info;
        guard->isStackOverflow = overflowedTheStack(signal, info, guard->signal.userContext);
        handleCrash(guard, CrashTypeMachException | CrashTypeSignal);
    }
    passOn(signal, info, userContext);
}

} // namespace

bool installSignalGuard(GuardContext* guard)
{
    gEnabled = true;
    if (gInstalled.exchange(true))
        return true;
    gGuard = guard;
    // Threads started from now on get theirs as they start; this one needs its own now.
    rememberCallingThreadsStack();
    if (!giveCallingThreadASignalStack()) {
        gEnabled = false;
        gInstalled = false;
        return false;
    }
    if (!gPreviousActions) {
        gPreviousActions = static_cast<struct sigaction*>(calloc(kFatalSignalCount, sizeof(struct sigaction)));
        if (!gPreviousActions) {
            gEnabled = false;
            gInstalled = false;
            return false;
        }
    }
    struct sigaction action {};
    action.sa_sigaction = handleSignal;
    // SA_NODEFER: a fault inside the handler must reach the handler again (the recrash report);
    // with the signal blocked the kernel would end the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kFatalSignalCount; ++i) {
        if (sigaction(kFatalSignals[i], &action, &gPreviousActions[i]) != 0) {
            for (int j = i - 1; j >= 0; --j)
                sigaction(kFatalSignals[j], &gPreviousActions[j], nullptr);
            gEnabled = false;
            gInstalled = false;
            return false;
        }
        // A program that ignores SIGPIPE or SIGXFSZ keeps ignoring it: it has asked for EPIPE and
        // EFBIG from its writes instead.
        if ((kFatalSignals[i] == SIGPIPE || kFatalSignals[i] == SIGXFSZ) && gPreviousActions[i].sa_handler == SIG_IGN &&
            !(gPreviousActions[i].sa_flags & SA_SIGINFO)) {
            sigaction(kFatalSignals[i], &gPreviousActions[i], nullptr);
        }
    }
    return true;
}

void uninstallSignalGuard() { gEnabled = false; }

} // namespace nightjar
