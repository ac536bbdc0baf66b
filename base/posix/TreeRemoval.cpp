/*
 * Removes a file or a whole tree depth first: removeTree opens the parent folder, then removeEntry
 * and removeContents call each other downwards, so a folder has been emptied by the time it is
 * unlinked. Each level keeps its descriptors open until its contents are gone, so a very deep tree
 * can run into the process's descriptor limit. The first failure ends the walk; what was removed
 * before it stays removed.
 */
#include "base/posix/TreeRemoval.h"

#include "base/posix/Descriptor.h"
#include "base/posix/Overwrite.h"
#include "base/posix/PathParts.h"
#include "base/posix/SameItem.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// Best effort: a file that cannot be opened for writing is still removed. Only the file that was
// looked at is written, never one put in its place since.
void overwriteOnce(int folder, const char* name, const struct stat& seen)
{
    // O_NONBLOCK keeps a FIFO put under this name from blocking the open until a reader comes.
    const Descriptor fd(openat(folder, name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat opened;
    if (fd.valid() && fstat(fd.get(), &opened) == 0 && S_ISREG(opened.st_mode) && sameItem(opened, seen) &&
        opened.st_nlink == 1)
        overwriteWithZeros(fd.get(), opened.st_size);
}

bool removeEntry(int folder, const char* name);

bool removeContents(int folderFd)
{
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and
    // folderFd stays usable for the removals and for its owner.
    const int listFd = dup(folderFd);
    if (listFd < 0)
        return false;
    DIR* listing = fdopendir(listFd);
    if (!listing) {
        close(listFd);
        return false;
    }
    bool ok = true;
    // readdir returns null both at the end and on failure; only errno, cleared before each call,
    // tells them apart.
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
    // closedir may change errno, which has to reach the caller as the failure left it.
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
        const Descriptor inner(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat opened;
        if (!inner.valid() || fstat(inner.get(), &opened) != 0)
            return false;
        if (!sameItem(opened, status)) {
            errno = ESTALE;
            return false;
        }
        return removeContents(inner.get()) && unlinkat(folder, name, AT_REMOVEDIR) == 0;
    }
    if (S_ISREG(status.st_mode) && status.st_nlink == 1 && status.st_uid == geteuid())
        overwriteOnce(folder, name, status);
    return unlinkat(folder, name, 0) == 0;
}

} // namespace

bool removeTree(const char* path)
{
    const auto [folder, name] = splitPath(path ? path : "");
    if (name.empty() || name == "." || name == "..") {
        errno = EINVAL;
        return false;
    }
    const Descriptor folderFd(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return folderFd.valid() && removeEntry(folderFd.get(), name.c_str());
}

} // namespace platformlibposix
