#pragma once

#include "crashreport/capture/MachineContext.h"

#include <cstdint>

namespace nightjar {

// Stack walks by the unwind tables (libunwind, local-only), which go on through code built without
// frame pointers (the C library, Qt) and name the caller of a function that keeps none. From a
// frame outside every image of the image cache (which the caller keeps current) the walk goes on
// by frame records.

// Loads libunwind once, with a cache per thread so that walks take no lock. Run time only (never at
// crash time); any thread. False when libunwind cannot be loaded: walks then answer -1.
bool loadTableUnwinder();

// Walks from a thread's registers as a signal saw them: the instruction address first, then one
// return address per frame. Skips the first `skip` frames and writes at most `maximum` addresses;
// with no buffer it only counts, up to `maximum`. -1 when the tables cannot be used. A stack word
// that cannot be read ends the walk. Safe in a signal handler.
int unwindStack(const MachineContext& context, uintptr_t* addresses, int skip, int maximum);

// Crash time, when the handler has waited too long: walks by the tables end for good (they answer
// -1), since they take the loader's lock, which may be what the handler waits on.
void disableTableUnwinding();

// The calling thread's own stack: the return addresses, starting with the return into the caller
// of this function, skipping `skip` of them. Run time only. -1 as above.
int unwindCallingThread(uintptr_t* addresses, int skip, int maximum);

} // namespace nightjar
