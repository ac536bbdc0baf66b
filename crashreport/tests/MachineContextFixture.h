#pragma once

#include "crashreport/capture/MachineContext.h"

#include <cstring>

namespace crashreporttest {

// A machine context with only an instruction address and a frame pointer, built through a user
// context as a signal handler would get it.
inline nightjar::MachineContext contextWith(uintptr_t instruction, uintptr_t frame)
{
    ucontext_t user;
    memset(&user, 0, sizeof user);
#if defined(__x86_64__)
    user.uc_mcontext.gregs[REG_RIP] = greg_t(instruction);
    user.uc_mcontext.gregs[REG_RBP] = greg_t(frame);
#elif defined(__aarch64__)
    user.uc_mcontext.pc = instruction;
    user.uc_mcontext.regs[29] = frame;
#endif
    nightjar::MachineContext context;
    nightjar::machineContextFromUserContext(&user, &context);
    return context;
}

} // namespace crashreporttest
