#include "base/posix/StaleTemporaries.h"

#include "base/posix/Descriptor.h"
#include "base/posix/SameItem.h"
#include "base/posix/TemporaryNames.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace platformlibposix {

namespace {

std::vector<std::string> entriesOf(int folder)
{
    std::vector<std::string> names;
    const int listing = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* entries = listing < 0 ? nullptr : fdopendir(listing);
    if (!entries) {
        Descriptor closing(listing);
        return names;
    }
    while (const dirent* entry = readdir(entries))
        names.emplace_back(entry->d_name);
    closedir(entries);
    return names;
}

// Removes the name only while it still stands for what was checked.
void removeIfStill(int folder, const char* name, const struct stat& checked, int flags)
{
    struct stat named;
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameItem(named, checked))
        unlinkat(folder, name, flags);
}

// Whether no process holds the file: neither a maker's lock of its own kind nor a stream's flock
// (a wallet is held with flock, which a lock of the other kind does not see). Both are kept while
// the name is removed.
bool heldByNoOne(int fd)
{
    struct flock whole = {};
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
}

// The name is only unlinked, never written through: whatever file it stands for may be someone's.
void removeStaleFile(int folder, const char* name)
{
    // Only a regular file is ever opened: opening a device or a pipe can have effects of its own.
    struct stat named;
    if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode) || named.st_uid != geteuid())
        return;
    const Descriptor file(openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status;
    // A file just made is empty until its maker, who locks it first, writes to it.
    if (!file.valid() || fstat(file.get(), &status) != 0 || !sameItem(status, named) || status.st_nlink != 1 ||
        status.st_size == 0 || !heldByNoOne(file.get()))
        return;
    removeIfStill(folder, name, status, 0);
}

void removeStaleFolder(int folder, const char* name, const std::string& prefix)
{
    const Descriptor inner(openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat status;
    // A live process holds its private folder locked.
    if (!inner.valid() || fstat(inner.get(), &status) != 0 || status.st_uid != geteuid() ||
        (status.st_mode & 077) != 0 || flock(inner.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    removeStaleTemporaries(inner.get(), prefix, false);
    removeIfStill(folder, name, status, AT_REMOVEDIR);
}

} // namespace

bool holdAsLive(int fd)
{
    struct flock whole = {};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return fcntl(fd, F_OFD_SETLK, &whole) == 0;
}

void removeStaleTemporaries(int folder, const std::string& prefix, bool shared)
{
    if (prefix.empty())
        return;
    for (const std::string& name : entriesOf(folder)) {
        // Where others may rename entries, a name proves nothing: any of the user's files, even an
        // open wallet, can be given a temporary's name there. Only the private sub-folders are ours.
        if (!shared && isTemporaryName(name.c_str(), prefix))
            removeStaleFile(folder, name.c_str());
        else if (shared && name[0] == '.' && isTemporaryName(name.c_str() + 1, prefix))
            removeStaleFolder(folder, name.c_str(), prefix);
    }
}

} // namespace platformlibposix
