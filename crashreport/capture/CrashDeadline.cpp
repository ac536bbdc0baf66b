#include "crashreport/capture/CrashDeadline.h"

#include "crashreport/capture/MonotonicClock.h"

#include <atomic>
#include <csignal>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace nightjar {

namespace {

// The deadline is moved on no more often than this: every move is a system call.
constexpr uint64_t kProgressStepNanoseconds = 50'000'000;

std::atomic<int> gSignal{0};
void (*gWriteAndEnd)() = nullptr;
void (*gEnd)() = nullptr;
// The kernel's timer id (glibc's timer_t is another thing): the timer is made with the system
// call itself, which allocates nothing and so may be made in a signal handler.
std::atomic<int> gTimer{-1};
std::atomic<bool> gArmed{false};
std::atomic<uint64_t> gLastMove{0};
std::atomic<int> gExpiries{0};

void setExpiry(uint64_t nanoseconds)
{
    const itimerspec expiry{{0, 0}, {time_t(nanoseconds / 1'000'000'000), long(nanoseconds % 1'000'000'000)}};
    syscall(SYS_timer_settime, gTimer.load(), 0, &expiry, nullptr);
}

void onDeadlineSignal(int, siginfo_t*, void*)
{
    // A signal the timer sent just before it was disarmed comes too late to matter.
    if (!gArmed.load())
        return;
    if (gExpiries.fetch_add(1) == 0) {
        // The writing after the expiry is bounded the same way.
        gLastMove.store(monotonicTicks());
        setExpiry(kCrashStallNanoseconds);
        gWriteAndEnd();
    }
    gEnd();
}

} // namespace

bool installCrashDeadline(void (*writeAndEnd)(), void (*end)())
{
    gWriteAndEnd = writeAndEnd;
    gEnd = end;
    if (gSignal.load() != 0)
        return true;
    // From the top: the thread suspension takes the lowest free one.
    for (int signal = SIGRTMAX; signal > SIGRTMIN; --signal) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_sigaction = onDeadlineSignal;
        // On the alternate stack: the handler may be running there already (an overflow). Not
        // deferred: a stall of the expiry's own writing must reach the handler again.
        action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0)
            continue;
        gSignal.store(signal);
        return true;
    }
    return false;
}

void armCrashDeadline()
{
    const int signal = gSignal.load();
    if (signal == 0)
        return;
    if (gTimer.load() < 0) {
        sigevent event{};
        event.sigev_notify = SIGEV_THREAD_ID;
        event.sigev_signo = signal;
        event._sigev_un._tid = pid_t(syscall(SYS_gettid));
        int timer = -1;
        if (syscall(SYS_timer_create, CLOCK_MONOTONIC, &event, &timer) != 0)
            return;
        gTimer.store(timer);
    }
    sigset_t just;
    sigemptyset(&just);
    sigaddset(&just, signal);
    pthread_sigmask(SIG_UNBLOCK, &just, nullptr);
    gLastMove.store(monotonicTicks());
    gArmed.store(true);
    setExpiry(kCrashStallNanoseconds);
}

void crashDeadlineProgress()
{
    if (!gArmed.load(std::memory_order_relaxed))
        return;
    const uint64_t now = monotonicTicks();
    if (now - gLastMove.load(std::memory_order_relaxed) < kProgressStepNanoseconds)
        return;
    gLastMove.store(now, std::memory_order_relaxed);
    setExpiry(kCrashStallNanoseconds);
}

void disarmCrashDeadline()
{
    if (!gArmed.exchange(false))
        return;
    setExpiry(0);
}

} // namespace nightjar
