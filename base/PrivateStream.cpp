#include "base/PrivateStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

std::FILE* openPrivateStream(const char* path, bool append)
{
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | (append ? O_APPEND : O_TRUNC);
    const int fd = path ? ::open(path, flags, 0600) : -1;
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, append ? "a" : "w");
    if (!stream) {
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}
