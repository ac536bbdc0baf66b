#pragma once

#include "crashreport/capture/MachineContext.h"

namespace nightjar {

// Frame-pointer walks over the 16-byte frame records (previous frame pointer, return address).
// Every read is a safe read: an unreadable record ends the chain. Safe in a signal handler.

// The number of frames of the chain, at most 10,000,000.
int frameChainCount(const MachineContext& context);
// The same, counting no further than limit.
int frameChainCountUpTo(const MachineContext& context, int limit);

// True when the chain holds at least minimum frames (or cannot be followed at all).
bool frameChainHasAtLeast(const MachineContext& context, int minimum);

// Writes at most maximum addresses of the chain into addresses: with skip 0 the instruction
// address and the link register first, with skip 1 only the link register, with skip 2 or more
// skip - 1 frame records are passed over. Returns the number written.
int walkStack(const MachineContext& context, uintptr_t* addresses, int skip, int maximum);

} // namespace nightjar
