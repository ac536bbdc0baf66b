#include "base/SecureWipe.h"

#include <string.h>

namespace cpplib {

void secureWipe(void* data, size_t length)
{
    if (data && length)
        explicit_bzero(data, length);
}

} // namespace cpplib
