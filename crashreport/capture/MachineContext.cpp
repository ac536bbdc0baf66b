/*
 * Copies the CPU registers out of a signal handler's ucontext_t into a MachineContext, and back,
 * and serves them by role (instruction, frame pointer, stack pointer) or by name for printing. The
 * register layout is chosen at compile time for x86-64 or arm64, and the enums in each branch fix
 * which array slot holds which register. Everything after the conversions reads those slots, so
 * callers need no platform code of their own. A context is filled either from a user context or
 * from the three addresses of one frame, and its valid flag decides whether it can be turned back
 * into a user context.
 */
#include "crashreport/capture/MachineContext.h"

#include <cstring>
#if defined(__aarch64__)
#include <asm/sigcontext.h>
#endif

namespace nightjar {

namespace {

#if defined(__x86_64__)

// The values index MachineContext's registers. The order must match kBasicNames, since
// basicRegisterIndex returns the name's index unchanged here, and the first 18 must match
// kUserContextSlots.
enum Register { Rax, Rbx, Rcx, Rdx, Rdi, Rsi, Rbp, Rsp, R8, R9, R10, R11, R12, R13, R14, R15, Rip, Rflags, Cs, Fs, Gs };

const char* const kBasicNames[] = {"rax", "rbx", "rcx", "rdx", "rdi", "rsi", "rbp",    "rsp", "r8", "r9", "r10",
                                   "r11", "r12", "r13", "r14", "r15", "rip", "rflags", "cs",  "fs", "gs"};
const char* const kExceptionNames[] = {"trapno", "err", "faultvaddr"};
// Same order as kExceptionNames, because exceptionRegisterValue uses one index for both.
enum ExceptionRegister { Trapno, Err, Faultvaddr };

// Index into the context's registers of each "basic" name.
int basicRegisterIndex(int nameIndex) { return nameIndex; }

// The user context's slot of each general register, in the order of Register.
const int kUserContextSlots[] = {REG_RAX, REG_RBX, REG_RCX, REG_RDX, REG_RDI, REG_RSI, REG_RBP, REG_RSP, REG_R8,
                                 REG_R9,  REG_R10, REG_R11, REG_R12, REG_R13, REG_R14, REG_R15, REG_RIP, REG_EFL};
// Stops at Rflags: the segment registers have no slot of their own and are unpacked separately.
constexpr int kUserContextSlotCount = sizeof kUserContextSlots / sizeof kUserContextSlots[0];

#elif defined(__aarch64__)

// X0 to x30 sit at their own numbers, so Fp is 29 and Lr 30, then Sp 31, Pc 32 and Cpsr 33. The
// name table has one entry more, for "fp": "lr" is name 31 and maps to register 30.
enum Register { X0, Fp = 29, Lr, Sp, Pc, Cpsr };

const char* const kBasicNames[] = {"x0",  "x1",  "x2",  "x3",  "x4",  "x5",  "x6",  "x7",  "x8",  "x9",  "x10", "x11",
                                   "x12", "x13", "x14", "x15", "x16", "x17", "x18", "x19", "x20", "x21", "x22", "x23",
                                   "x24", "x25", "x26", "x27", "x28", "x29", "fp",  "lr",  "sp",  "pc",  "cpsr"};
const char* const kExceptionNames[] = {"exception", "esr", "far"};
enum ExceptionRegister { Exception, Esr, Far };

// "x29" and "fp" both name the frame-pointer register.
int basicRegisterIndex(int nameIndex) { return nameIndex <= 29 ? nameIndex : nameIndex - 1; }

#endif

constexpr int kBasicNameCount = sizeof kBasicNames / sizeof kBasicNames[0];
constexpr int kExceptionNameCount = sizeof kExceptionNames / sizeof kExceptionNames[0];

} // namespace

// Resets the context first, so a null user context returns false without leaving registers from an
// earlier use.
bool machineContextFromUserContext(const ucontext_t* userContext, MachineContext* context)
{
    *context = MachineContext{};
    if (!userContext)
        return false;
#if defined(__x86_64__)
    const greg_t* g = userContext->uc_mcontext.gregs;
    for (int i = 0; i < kUserContextSlotCount; ++i)
        context->registers[i] = uint64_t(g[kUserContextSlots[i]]);
    // cs, gs and fs share one word: bits 0-15, 16-31 and 32-47.
    const uint64_t segments = uint64_t(g[REG_CSGSFS]);
    // The packed order is cs, gs, fs, unlike the enum's Cs, Fs, Gs: a word of 0x000300020001 gives
    // cs 1, gs 2 and fs 3.
    context->registers[Cs] = segments & 0xffff;
    context->registers[Gs] = (segments >> 16) & 0xffff;
    context->registers[Fs] = (segments >> 32) & 0xffff;
    context->exceptionRegisters[Trapno] = uint64_t(g[REG_TRAPNO]);
    context->exceptionRegisters[Err] = uint64_t(g[REG_ERR]);
    context->exceptionRegisters[Faultvaddr] = uint64_t(g[REG_CR2]);
#elif defined(__aarch64__)
    const mcontext_t& m = userContext->uc_mcontext;
    // Covers x0 to x30, which also fills Fp and Lr.
    for (int i = 0; i < 31; ++i)
        context->registers[i] = m.regs[i];
    context->registers[Sp] = m.sp;
    context->registers[Pc] = m.pc;
    context->registers[Cpsr] = m.pstate;
    context->exceptionRegisters[Far] = m.fault_address;
    // The syndrome is one of the records that follow the general registers.
    for (size_t offset = 0; offset + sizeof(_aarch64_ctx) <= sizeof m.__reserved;) {
        const auto* record = reinterpret_cast<const _aarch64_ctx*>(m.__reserved + offset);
        // A zero magic ends the list; a zero size would keep the offset from advancing and loop
        // for ever.
        if (record->magic == 0 || record->size == 0)
            break;
        if (record->magic == ESR_MAGIC) {
            const uint64_t esr = reinterpret_cast<const esr_context*>(record)->esr;
            context->exceptionRegisters[Esr] = esr;
            // The top six bits of the low 32 hold the exception class: 0x92000046 gives 0x24.
            context->exceptionRegisters[Exception] = (esr >> 26) & 0x3f;
            break;
        }
        offset += record->size;
    }
#endif
    context->valid = true;
    return true;
}

// Clears the output even when it returns false. Only general registers are restored; on x86-64 the
// segment word, and on both platforms the fault details, stay zero.
bool userContextFromMachineContext(const MachineContext& context, ucontext_t* userContext)
{
    memset(userContext, 0, sizeof *userContext);
    if (!context.valid)
        return false;
#if defined(__x86_64__)
    for (int i = 0; i < kUserContextSlotCount; ++i)
        userContext->uc_mcontext.gregs[kUserContextSlots[i]] = greg_t(context.registers[i]);
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i)
        userContext->uc_mcontext.regs[i] = context.registers[i];
    userContext->uc_mcontext.sp = context.registers[Sp];
    userContext->uc_mcontext.pc = context.registers[Pc];
    userContext->uc_mcontext.pstate = context.registers[Cpsr];
#endif
    return true;
}

// Registers other than these three keep their reset values, so on arm64 linkRegister tells nothing
// about such a frame.
MachineContext machineContextOfFrame(uintptr_t instruction, uintptr_t frame, uintptr_t stack)
{
    MachineContext context{};
#if defined(__x86_64__)
    context.registers[Rip] = instruction;
    context.registers[Rbp] = frame;
    context.registers[Rsp] = stack;
#elif defined(__aarch64__)
    context.registers[Pc] = instruction;
    context.registers[Fp] = frame;
    context.registers[Sp] = stack;
#endif
    context.valid = true;
    return context;
}

#if defined(__x86_64__)
uintptr_t instructionAddress(const MachineContext& context) { return context.registers[Rip]; }
uintptr_t framePointer(const MachineContext& context) { return context.registers[Rbp]; }
uintptr_t stackPointer(const MachineContext& context) { return context.registers[Rsp]; }
// x86-64 has no link register: a call pushes its return address on the stack.
uintptr_t linkRegister(const MachineContext&) { return 0; }
uintptr_t faultAddress(const MachineContext& context) { return context.exceptionRegisters[Faultvaddr]; }
#elif defined(__aarch64__)
uintptr_t instructionAddress(const MachineContext& context) { return context.registers[Pc]; }
uintptr_t framePointer(const MachineContext& context) { return context.registers[Fp]; }
uintptr_t stackPointer(const MachineContext& context) { return context.registers[Sp]; }
uintptr_t linkRegister(const MachineContext& context) { return context.registers[Lr]; }
uintptr_t faultAddress(const MachineContext& context) { return context.exceptionRegisters[Far]; }
#endif

int basicRegisterCount() { return kBasicNameCount; }

const char* basicRegisterName(int index)
{
    return index >= 0 && index < kBasicNameCount ? kBasicNames[index] : nullptr;
}

// Takes an index into the names, not a Register value; the two differ on arm64 from "fp" on. Out
// of range gives 0, which looks the same as a register holding 0.
uint64_t basicRegisterValue(const MachineContext& context, int index)
{
    return index >= 0 && index < kBasicNameCount ? context.registers[basicRegisterIndex(index)] : 0;
}

int exceptionRegisterCount() { return kExceptionNameCount; }

const char* exceptionRegisterName(int index)
{
    return index >= 0 && index < kExceptionNameCount ? kExceptionNames[index] : nullptr;
}

uint64_t exceptionRegisterValue(const MachineContext& context, int index)
{
    return index >= 0 && index < kExceptionNameCount ? context.exceptionRegisters[index] : 0;
}

} // namespace nightjar
