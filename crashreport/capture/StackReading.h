#pragma once

#include "crashreport/capture/MachineContext.h"

namespace nightjar {

// A stopped thread's stack, read the way that reaches deeper: by the unwind tables, or by the
// frame records where the tables give out first (code without tables, a damaged stack). Safe in a
// signal handler.

// The deepest a stack is measured.
constexpr int kMaximumStackDepth = 10'000'000;

struct StackReading {
    bool byTables = false;
    int depth = 0; // frames, no more than the limit measured to
};

// Measures both walks up to limit and keeps the deeper. The tables win a tie: they also name the
// caller of a function that keeps no frame record.
StackReading measureStack(const MachineContext& context, int limit);

// The walk measured: the instruction address, then return addresses; skips the first `skip`
// frames and writes at most `maximum`.
int readStack(const MachineContext& context, const StackReading& reading, uintptr_t* addresses, int skip, int maximum);

} // namespace nightjar
