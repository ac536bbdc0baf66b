#include "base/SecureWipe.h"

#include <string.h>

namespace cpplib {

namespace {

constexpr size_t kDeadStackBytes = 256 * 1024;

} // namespace

void secureWipe(void* data, size_t length)
{
    if (data && length)
        explicit_bzero(data, length);
}

// Not inlined, so that the buffer lies below the caller's frame, over the frames that returned.
__attribute__((noinline)) void wipeDeadStack()
{
    unsigned char below[kDeadStackBytes];
    explicit_bzero(below, sizeof below);
}

} // namespace cpplib
