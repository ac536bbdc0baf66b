#include "crashreport/capture/ThreadStacks.h"

#include <csignal>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>

namespace nightjar {

namespace {

struct StackLimits {
    uintptr_t lowest = 0; // the lowest usable address; the guard lies below it
    uintptr_t guardSize = 0;
};

// Initial-exec: read in a signal handler, where a lazily allocated block would not do.
thread_local StackLimits tStack __attribute__((tls_model("initial-exec")));

uintptr_t pageSize() { return uintptr_t(getpagesize()); }

// Whether the stack pointer is on the thread's signal stack: a handler faulted there (the signal
// stack is mapped apart, usually below the thread's stack), not a frame that left the stack.
bool isOnSignalStack(uintptr_t stackPointer)
{
    stack_t current{};
    if (sigaltstack(nullptr, &current) != 0 || (current.ss_flags & SS_DISABLE))
        return false;
    const auto lowest = reinterpret_cast<uintptr_t>(current.ss_sp);
    return stackPointer >= lowest && stackPointer - lowest <= current.ss_size;
}

} // namespace

void rememberCallingThreadsStack()
{
    pthread_attr_t attributes;
    if (pthread_getattr_np(pthread_self(), &attributes) != 0)
        return;
    void* lowest = nullptr;
    size_t size = 0;
    size_t guard = 0;
    if (pthread_attr_getstack(&attributes, &lowest, &size) == 0 &&
        pthread_attr_getguardsize(&attributes, &guard) == 0) {
        tStack = {reinterpret_cast<uintptr_t>(lowest), guard};
    }
    pthread_attr_destroy(&attributes);
}

bool isStackOverflowFault(uintptr_t faultAddress, uintptr_t stackPointer)
{
    const uintptr_t page = pageSize();
    // A push, call or store at the stack pointer, or just below it, that found no stack left; also
    // on threads whose stack is not remembered.
    if (faultAddress <= stackPointer && stackPointer - faultAddress < page)
        return true;
    const StackLimits limits = tStack;
    if (limits.lowest == 0)
        return false;
    if (faultAddress >= limits.lowest)
        return false;
    // A thread given its own stack has no guard of the system's: the page below still tells it.
    const uintptr_t guard = std::max(limits.guardSize, page);
    if (faultAddress >= limits.lowest - std::min(guard, limits.lowest))
        return true;
    // A frame larger than the guard moved the stack pointer past it: its first store faults
    // anywhere between the new stack pointer and the stack.
    return stackPointer < limits.lowest && faultAddress >= stackPointer - std::min(page, stackPointer) &&
           !isOnSignalStack(stackPointer);
}

} // namespace nightjar
