#pragma once

#include <cstdint>

namespace nightjar {

// Where each thread's stack ends, so that a fault is told as the stack running out however few
// frames deep it happens (a thread with a small stack overflows after a few dozen).

// Remembers the calling thread's stack and the guard below it, in the thread's own storage. Run
// time only: the pthread_create wrapper calls it as each thread starts, the install for the
// installing thread.
void rememberCallingThreadsStack();

// Crash time, on the faulting thread: whether a fault at this address with this stack pointer is
// the stack running out: the address lies at the stack pointer or within a page below it, in the
// guard below the thread's remembered stack, or, for a frame larger than that guard, between a stack
// pointer that has left the stack (not one on the thread's signal stack) and the stack.
bool isStackOverflowFault(uintptr_t faultAddress, uintptr_t stackPointer);

} // namespace nightjar
