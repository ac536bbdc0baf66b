#pragma once
#include <cstddef>

namespace cpplib {

// Overwrites memory that held a secret; the compiler cannot drop the write.
void secureWipe(void* data, size_t length);

} // namespace cpplib
