#include "crashreport/capture/ThreadSignalStacks.h"

#include "crashreport/capture/ThreadStacks.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

namespace nightjar {

namespace {

// A mapping with an inaccessible page below the stack, so that overrunning the stack faults
// instead of writing over other memory; and what the thread had before (a sanitizer's stack, or
// none), put back when the thread ends.
struct SignalStack {
    void* mapping = nullptr;
    size_t mappingSize = 0;
    stack_t previous{};
};

bool installSignalStack(SignalStack* stack)
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0)
        return false;
    if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= kSignalStackSize)
        return true;
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t size = kSignalStackSize + page;
    void* mapping = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
    if (mapping == MAP_FAILED)
        return false;
    stack_t ours{};
    ours.ss_sp = static_cast<char*>(mapping) + page;
    ours.ss_size = kSignalStackSize;
    if (mprotect(mapping, page, PROT_NONE) != 0 || sigaltstack(&ours, &stack->previous) != 0) {
        munmap(mapping, size);
        return false;
    }
    stack->mapping = mapping;
    stack->mappingSize = size;
    return true;
}

void removeSignalStack(SignalStack* stack)
{
    if (!stack->mapping)
        return;
    if (stack->previous.ss_flags & SS_DISABLE) {
        stack_t none{};
        none.ss_flags = SS_DISABLE;
        sigaltstack(&none, nullptr);
    } else {
        sigaltstack(&stack->previous, nullptr);
    }
    munmap(stack->mapping, stack->mappingSize);
    stack->mapping = nullptr;
}

// What a thread started through the wrapper was handed. Every hand-over of a running thread is
// linked into one list that static storage holds: a leak checker finds each one, and the argument
// in it, whatever the checker knows of the thread (one the C library started for another library's
// own pthread_create has no stack it reads) and wherever the compiler kept the pointer.
struct ThreadStart {
    void* (*routine)(void*);
    void* argument;
    ThreadStart* previous;
    ThreadStart* next;
};

pthread_mutex_t gStartsLock = PTHREAD_MUTEX_INITIALIZER;
ThreadStart* gStarts = nullptr;

void lockStarts() { pthread_mutex_lock(&gStartsLock); }
void unlockStarts() { pthread_mutex_unlock(&gStartsLock); }

// A fork while another thread holds the lock would leave it held in the child.
void guardStartsAcrossFork()
{
    static const bool registered = pthread_atfork(lockStarts, unlockStarts, unlockStarts) == 0;
    (void)registered;
}

void linkStart(ThreadStart* start)
{
    lockStarts();
    start->previous = nullptr;
    start->next = gStarts;
    if (gStarts)
        gStarts->previous = start;
    gStarts = start;
    unlockStarts();
}

void unlinkStart(ThreadStart* start)
{
    lockStarts();
    if (start->previous)
        start->previous->next = start->next;
    else
        gStarts = start->next;
    if (start->next)
        start->next->previous = start->previous;
    unlockStarts();
}

// What a thread started through the wrapper holds for its life: its signal stack and its
// hand-over, given up when the thread ends, also through pthread_exit or cancellation, which
// unwind the thread's frames.
class ThreadLife {
public:
    explicit ThreadLife(ThreadStart* start) : m_start(start)
    {
        rememberCallingThreadsStack();
        installSignalStack(&m_stack);
    }
    ~ThreadLife()
    {
        removeSignalStack(&m_stack);
        unlinkStart(m_start);
        free(m_start);
    }
    ThreadLife(const ThreadLife&) = delete;
    ThreadLife& operator=(const ThreadLife&) = delete;

private:
    ThreadStart* m_start;
    SignalStack m_stack;
};

void* startWithSignalStack(void* handOver)
{
    auto* start = static_cast<ThreadStart*>(handOver);
    const ThreadLife life(start);
    return start->routine(start->argument);
}

using PthreadCreate = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

} // namespace

bool giveCallingThreadASignalStack()
{
    // Kept for the rest of the thread's life (the installing thread is usually the main one).
    SignalStack stack;
    return installSignalStack(&stack);
}

} // namespace nightjar

// Every thread that the program, Qt, the thread pools or any library starts through
// pthread_create comes here first; the C library's (or a sanitizer's, which then calls the C
// library's) starts it.
extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes, void* (*routine)(void*),
                              void* argument)
{
    static const auto next = reinterpret_cast<nightjar::PthreadCreate>(dlsym(RTLD_NEXT, "pthread_create"));
    if (!next)
        return EAGAIN;
    auto* start = static_cast<nightjar::ThreadStart*>(malloc(sizeof(nightjar::ThreadStart)));
    // Without memory for the hand-over the thread still starts, only without a stack of its own.
    if (!start)
        return next(thread, attributes, routine, argument);
    *start = {routine, argument, nullptr, nullptr};
    nightjar::guardStartsAcrossFork();
    nightjar::linkStart(start);
    const int result = next(thread, attributes, nightjar::startWithSignalStack, start);
    if (result != 0) {
        nightjar::unlinkStart(start);
        free(start);
    }
    return result;
}
