#include "base/posix/TreeRemoval.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// Best effort: a file that cannot be opened for writing is still removed.
void overwriteOnce(int folder, const char* name, off_t size)
{
    const int fd = openat(folder, name, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    static const char zeros[64 * 1024] = {};
    for (off_t done = 0; done < size;) {
        const size_t chunk = static_cast<size_t>(size - done < off_t(sizeof zeros) ? size - done : off_t(sizeof zeros));
        const ssize_t written = write(fd, zeros, chunk);
        if (written <= 0)
            break;
        done += written;
    }
    fsync(fd);
    close(fd);
}

bool removeEntry(int folder, const char* name);

bool removeContents(int folderFd)
{
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return false;
    DIR* listing = fdopendir(listFd);
    if (!listing) {
        close(listFd);
        return false;
    }
    bool ok = true;
    errno = 0;
    while (struct dirent* entry = readdir(listing)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
            continue;
        if (!removeEntry(folderFd, entry->d_name)) {
            ok = false;
            break;
        }
        errno = 0;
    }
    if (ok && errno != 0)
        ok = false; // readdir failed
    const int error = errno;
    closedir(listing);
    errno = error;
    return ok;
}

bool removeEntry(int folder, const char* name)
{
    struct stat status;
    if (fstatat(folder, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (S_ISDIR(status.st_mode)) {
        const int inner = openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0)
            return false;
        const bool emptied = removeContents(inner);
        const int error = errno;
        close(inner);
        errno = error;
        return emptied && unlinkat(folder, name, AT_REMOVEDIR) == 0;
    }
    if (S_ISREG(status.st_mode) && status.st_nlink == 1)
        overwriteOnce(folder, name, status.st_size);
    return unlinkat(folder, name, 0) == 0;
}

} // namespace

bool removeTree(const char* path) { return removeEntry(AT_FDCWD, path); }

} // namespace platformlibposix
