#pragma once

#include <cstddef>
#include <cstdint>
#include <ucontext.h>

namespace nightjar {

// One thread's registers as a signal handler saw them. Plain data: filled and read at crash time.
struct MachineContext {
#if defined(__x86_64__)
    static constexpr int kRegisterCount = 21; // in the order of the report's "basic" names
    static constexpr int kExceptionRegisterCount = 3;
#elif defined(__aarch64__)
    static constexpr int kRegisterCount = 34; // x0-x28, fp, lr, sp, pc, cpsr
    static constexpr int kExceptionRegisterCount = 3;
#else
#error "machine contexts are written for x86_64 and aarch64"
#endif
    uint64_t registers[kRegisterCount];
    uint64_t exceptionRegisters[kExceptionRegisterCount]; // x86_64: trapno, err, faultvaddr
    bool valid;
};

// Copies the registers of a signal's user context; false without one.
bool machineContextFromUserContext(const ucontext_t* userContext, MachineContext* context);
// The reverse, for walks that start from a user context: the general registers only (no floating
// point, no signal mask); false for a context without registers.
bool userContextFromMachineContext(const MachineContext& context, ucontext_t* userContext);

// A context of only the three registers a frame-record walk reads, for a walk that starts at a
// frame found otherwise.
MachineContext machineContextOfFrame(uintptr_t instruction, uintptr_t frame, uintptr_t stack);

uintptr_t instructionAddress(const MachineContext& context);
uintptr_t framePointer(const MachineContext& context);
uintptr_t stackPointer(const MachineContext& context);
uintptr_t linkRegister(const MachineContext& context); // 0 on x86_64, which has none
uintptr_t faultAddress(const MachineContext& context);

// The registers written in reports under "basic" and "exception", by name.
int basicRegisterCount();
const char* basicRegisterName(int index); // nullptr past the end
uint64_t basicRegisterValue(const MachineContext& context, int index);
int exceptionRegisterCount();
const char* exceptionRegisterName(int index);
uint64_t exceptionRegisterValue(const MachineContext& context, int index);

} // namespace nightjar
