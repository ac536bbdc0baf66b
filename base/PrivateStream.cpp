/*
 * Opens the file with open(2) flags and a creation mode, then wraps the descriptor in a stdio
 * stream that owns it from there on.
 */
#include "base/PrivateStream.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::FILE* openWith(const char* path, int flags, const char* mode)
{
    const int fd = path ? ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | flags, 0600) : -1;
    if (fd < 0)
        return nullptr;
    std::FILE* stream = ::fdopen(fd, mode);
    if (!stream) {
        // close() may overwrite errno, so the error of fdopen() is kept for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
    }
    return stream;
}

} // namespace

std::FILE* openPrivateStream(const char* path, bool append)
{
    return append ? openWith(path, O_APPEND, "a") : openWith(path, O_TRUNC, "w");
}

std::FILE* openNewPrivateStream(const char* path) { return openWith(path, O_EXCL, "w"); }
