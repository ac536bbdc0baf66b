/*
 * Opens the parent folder read-only and calls fsync on it; a path without a slash means the
 * current folder.
 */
#include "base/FolderSync.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace cpplib {

bool syncParentFolder(const char* path)
{
    const std::string text = path ? path : "";
    const size_t slash = text.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : text.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = fsync(fd) == 0 || errno == EINVAL;
    // close can overwrite errno, so the fsync error is saved first.
    const int error = errno;
    close(fd);
    errno = synced ? 0 : error;
    return synced;
}

} // namespace cpplib
