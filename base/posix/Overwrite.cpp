/*
 * Writes zeros in pieces of at most 64 KiB, then syncs. pwrite takes explicit offsets, so the
 * descriptor's own offset stays where it was.
 */
#include "base/posix/Overwrite.h"

#include <cerrno>
#include <unistd.h>

namespace platformlibposix {

bool overwriteWithZeros(int fd, off_t size)
{
    static const char zeros[64 * 1024] = {};
    for (off_t done = 0; done < size;) {
        const size_t chunk = static_cast<size_t>(size - done < off_t(sizeof zeros) ? size - done : off_t(sizeof zeros));
        const ssize_t written = pwrite(fd, zeros, chunk, done);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        done += written;
    }
    return fsync(fd) == 0;
}

} // namespace platformlibposix
