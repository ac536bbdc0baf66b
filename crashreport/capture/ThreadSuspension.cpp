/*
 * Stops a given set of threads with a signal, keeps the registers each one had, and lets them go
 * again. suspendThreads fills a static slot table and signals the threads; the handler saves its
 * context in its slot, marks it stopped and sleeps on a futex until resumeThreads advances the
 * generation. Contexts are to be read between those two calls. Once the table is published, slot
 * words change by compare-exchange, so suspender and handler agree on whether a thread stopped or
 * was given up.
 */
#include "crashreport/capture/ThreadSuspension.h"

#include "crashreport/capture/MonotonicClock.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <ctime>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nightjar {

namespace {

constexpr uint64_t kAnswerBudgetNanoseconds = 200'000'000;
constexpr uint64_t kLeaveBudgetNanoseconds = 1'000'000'000;

// A slot's state shares one word with its thread id, so that a late signal can never take a slot
// that has meanwhile been given to another thread.
enum SlotState : uint32_t { Empty, Requested, Stopped, Left, Abandoned };

// The thread id fills the upper half and the state the lower: thread 5 in Stopped (2) is
// 0x0000000500000002.
uint64_t slotWord(ThreadId thread, SlotState state) { return uint64_t(uint32_t(thread)) << 32 | state; }
ThreadId slotThread(uint64_t word) { return ThreadId(word >> 32); }
SlotState slotState(uint64_t word) { return SlotState(word & 0xffffffffu); }

struct Slot {
    std::atomic<uint64_t> word;
    MachineContext context;
};

Slot gSlots[kMaximumThreads];
std::atomic<int> gSlotCount{0};
std::atomic<bool> gSuspended{false};
std::atomic<int> gSignal{0};
// Futex words: answers of stopped threads, the resume generation, threads that left.
std::atomic<uint32_t> gAnswers{0};
std::atomic<uint32_t> gGeneration{0};
std::atomic<uint32_t> gLeft{0};

static_assert(sizeof(std::atomic<uint32_t>) == sizeof(uint32_t) && std::atomic<uint32_t>::is_always_lock_free);

uint32_t* futexAddress(std::atomic<uint32_t>& word) { return reinterpret_cast<uint32_t*>(&word); }

// A timeout of 0 waits without limit. The kernel sleeps only if the word still equals expected, so
// a change made just before the call is not missed.
void futexWait(std::atomic<uint32_t>& word, uint32_t expected, uint64_t timeoutNanoseconds)
{
    timespec timeout{time_t(timeoutNanoseconds / 1'000'000'000), long(timeoutNanoseconds % 1'000'000'000)};
    syscall(SYS_futex, futexAddress(word), FUTEX_WAIT_PRIVATE, expected, timeoutNanoseconds ? &timeout : nullptr,
            nullptr, 0);
}

void futexWakeAll(std::atomic<uint32_t>& word)
{
    syscall(SYS_futex, futexAddress(word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void onSuspendSignal(int, siginfo_t*, void* userContext)
{
    const int savedErrno = errno;
    const ThreadId self = currentThread();
    // Read before answering: a resume can only come after the answer.
    const uint32_t generation = gGeneration.load(std::memory_order_acquire);
    const int count = gSlotCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        Slot& slot = gSlots[i];
        uint64_t expected = slotWord(self, Requested);
        if (slot.word.load(std::memory_order_acquire) != expected)
            continue;
        machineContextFromUserContext(static_cast<const ucontext_t*>(userContext), &slot.context);
        // The suspender may have given up on this thread meanwhile.
        if (!slot.word.compare_exchange_strong(expected, slotWord(self, Stopped), std::memory_order_acq_rel))
            break;
        gAnswers.fetch_add(1, std::memory_order_release);
        futexWakeAll(gAnswers);
        // A futex wait can return early, so the generation is compared again before the thread
        // goes on.
        while (gGeneration.load(std::memory_order_acquire) == generation)
            futexWait(gGeneration, generation, 0);
        expected = slotWord(self, Stopped);
        slot.word.compare_exchange_strong(expected, slotWord(self, Left), std::memory_order_acq_rel);
        gLeft.fetch_add(1, std::memory_order_release);
        futexWakeAll(gLeft);
        break;
    }
    errno = savedErrno;
}

int countInState(SlotState state)
{
    int count = 0;
    const int slots = gSlotCount.load(std::memory_order_acquire);
    for (int i = 0; i < slots; ++i)
        count += slotState(gSlots[i].word.load(std::memory_order_acquire)) == state;
    return count;
}

// Waits on a futex word until done() or the budget is spent.
template <typename Done>
void waitUntil(std::atomic<uint32_t>& word, uint64_t budget, Done done)
{
    const uint64_t deadline = monotonicTicks() + budget;
    for (;;) {
        // Read before done(): a change after this load makes the futex wait return at once instead
        // of sleeping through it.
        const uint32_t seen = word.load(std::memory_order_acquire);
        if (done())
            return;
        const uint64_t now = monotonicTicks();
        if (now >= deadline)
            return;
        futexWait(word, seen, deadline - now);
    }
}

} // namespace

// Takes the first real-time signal whose disposition is still the default and keeps it: later
// calls return at once.
bool installThreadSuspension()
{
    if (gSignal.load(std::memory_order_acquire) != 0)
        return true;
    for (int signal = SIGRTMIN; signal < SIGRTMAX; ++signal) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) ||
            current.sa_handler != SIG_DFL) {
            continue;
        }
        struct sigaction action {};
        action.sa_sigaction = onSuspendSignal;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        if (sigaction(signal, &action, nullptr) != 0)
            continue;
        // Published only once the handler is in place, as the default action of a real-time signal
        // ends the process.
        gSignal.store(signal, std::memory_order_release);
        return true;
    }
    return false;
}

// Returns how many threads stopped. While a suspension is in force, a further call returns 0 and
// changes nothing; a 0 from the call that began it still needs resumeThreads, since the flag stays
// set.
int suspendThreads(const ThreadId* threads, int count)
{
    if (gSuspended.exchange(true, std::memory_order_acq_rel))
        return 0;
    const ThreadId self = currentThread();
    // With the count at 0, a handler that starts late from an earlier round finds no slot while
    // the table is refilled.
    gSlotCount.store(0, std::memory_order_release);
    gAnswers.store(0, std::memory_order_release);
    gLeft.store(0, std::memory_order_release);
    int slots = 0;
    for (int i = 0; i < count && slots < kMaximumThreads; ++i) {
        if (threads[i] == self)
            continue;
        gSlots[slots].context = MachineContext{};
        gSlots[slots].word.store(slotWord(threads[i], Requested), std::memory_order_release);
        ++slots;
    }
    gSlotCount.store(slots, std::memory_order_release);

    const bool installed = installThreadSuspension();
    const pid_t process = getpid();
    for (int i = 0; i < slots; ++i) {
        uint64_t word = gSlots[i].word.load(std::memory_order_acquire);
        if (installed && syscall(SYS_tgkill, process, slotThread(word), gSignal.load()) == 0)
            continue;
        // A thread that has already ended cannot be signalled; abandoning its slot keeps the wait
        // below from spending its budget on it.
        gSlots[i].word.compare_exchange_strong(word, slotWord(slotThread(word), Abandoned));
    }
    waitUntil(gAnswers, kAnswerBudgetNanoseconds, [] { return countInState(Requested) == 0; });

    // Threads that did not answer in time are listed without a context; their late signal finds
    // the slot abandoned and returns at once.
    int stopped = 0;
    for (int i = 0; i < slots; ++i) {
        uint64_t word = gSlots[i].word.load(std::memory_order_acquire);
        if (slotState(word) == Requested &&
            gSlots[i].word.compare_exchange_strong(word, slotWord(slotThread(word), Abandoned))) {
            continue;
        }
        // The word is read again because a thread may have answered between the load and the
        // exchange; it then counts as stopped.
        stopped += slotState(gSlots[i].word.load(std::memory_order_acquire)) == Stopped;
    }
    return stopped;
}

void resumeThreads()
{
    if (!gSuspended.load(std::memory_order_acquire))
        return;
    // Counted before the generation moves, because released threads turn their slots to Left. With
    // 3 stopped, the wait below ends when gLeft reaches 3, or after one second.
    const uint32_t stopped = uint32_t(countInState(Stopped));
    gGeneration.fetch_add(1, std::memory_order_acq_rel);
    futexWakeAll(gGeneration);
    waitUntil(gLeft, kLeaveBudgetNanoseconds, [stopped] { return gLeft.load(std::memory_order_acquire) >= stopped; });
    // Cleared after the wait, so that a new suspension does not reset the counts while threads are
    // still leaving within the budget.
    gSuspended.store(false, std::memory_order_release);
}

bool suspendedThreadContext(ThreadId thread, MachineContext* context)
{
    const int slots = gSlotCount.load(std::memory_order_acquire);
    for (int i = 0; i < slots; ++i) {
        // Id and state are compared as one word, so a thread that was abandoned or has left gives
        // false and a blank context.
        if (gSlots[i].word.load(std::memory_order_acquire) != slotWord(thread, Stopped))
            continue;
        *context = gSlots[i].context;
        return context->valid;
    }
    *context = MachineContext{};
    return false;
}

} // namespace nightjar
