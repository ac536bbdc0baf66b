/*
 * Replaces a held descriptor, closing the old one without disturbing errno.
 */
#include "base/posix/Descriptor.h"

#include <cerrno>

namespace platformlibposix {

void Descriptor::reset(int fd)
{
    if (m_fd >= 0) {
        const int error = errno;
        ::close(m_fd);
        errno = error;
    }
    m_fd = fd;
}

} // namespace platformlibposix
