#pragma once
#include <cstddef>

namespace cpplib {

// Overwrites memory that held a secret; the compiler cannot drop the write.
void secureWipe(void* data, size_t length);

// Overwrites the calling thread's stack below the caller's frame, 256 KiB deep: what functions
// that have returned left there (a secret a callee, or a library it called, held in a local
// buffer). Only the pages the thread has used are written, so the cost follows the depth used.
// Called where secrets go, such as when a wallet closes.
void wipeDeadStack();

} // namespace cpplib
