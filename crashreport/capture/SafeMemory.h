#pragma once

#include <cstddef>

namespace nightjar {

// Copies memory of this process without faulting: false when any byte of the range is unreadable.
// Safe in a signal handler.
bool safeRead(const void* source, void* destination, size_t length);

// The same through a pipe, which safeRead falls back on where the kernel refuses
// process_vm_readv.
bool safeReadThroughPipe(const void* source, void* destination, size_t length);

} // namespace nightjar
