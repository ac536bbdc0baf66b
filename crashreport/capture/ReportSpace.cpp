#include "crashreport/capture/ReportSpace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nightjar {

namespace {

constexpr char kPrefix[] = "ReportSpace-";
constexpr char kSuffix[] = ".reserve";

int gReserveFd = -1;
char* gReservePath = nullptr;

bool isReserveName(const char* name)
{
    const size_t length = strlen(name);
    return strncmp(name, kPrefix, sizeof kPrefix - 1) == 0 && length > sizeof kSuffix - 1 &&
           strcmp(name + length - (sizeof kSuffix - 1), kSuffix) == 0;
}

// A reserve no process holds any more: its lock is free.
void removeLeftovers(const char* directory)
{
    DIR* folder = opendir(directory);
    if (!folder)
        return;
    while (const dirent* entry = readdir(folder)) {
        if (!isReserveName(entry->d_name))
            continue;
        const int fd = openat(dirfd(folder), entry->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            unlinkat(dirfd(folder), entry->d_name, 0);
        close(fd);
    }
    closedir(folder);
}

// The room, kept within the file-size limit: reaching past it raises SIGXFSZ, which ends the
// process before its handlers are installed.
off_t reservableBytes()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kReportSpaceBytes)
        return off_t(kReportSpaceBytes);
    return off_t(limit.rlim_cur);
}

// Locks and fills the room, then gives it its name: another instance starting at once, removing
// what ended processes left, never finds it unlocked. Where the file system has no unnamed files
// it is made under its name and locked at once. Room the file system cannot give (or the file-size
// limit forbids) is reported, and the empty file is held all the same: renamed at a crash, it is
// the mark by which the next start learns of a crash whose report found no room.
int makeHeldReserve(const char* directory, const char* reservePath, off_t bytes, int* reserveFd)
{
    bool unnamed = true;
    int fd = open(directory, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR)) {
        unnamed = false;
        fd = open(reservePath, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    }
    if (fd < 0)
        return errno;
    // Writable by its owner whatever the umask: the next start counts only such unfinished reports.
    fchmod(fd, 0600);
    int error = flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    // Blocks that are allocated, not a sparse file's promise of them.
    const int roomError = error != 0 ? 0 : bytes > 0 ? posix_fallocate(fd, 0, bytes) : EFBIG;
    if (roomError != 0)
        (void)!ftruncate(fd, 0);
    if (error == 0 && unnamed) {
        char descriptorPath[32];
        snprintf(descriptorPath, sizeof descriptorPath, "/proc/self/fd/%d", fd);
        if (linkat(AT_FDCWD, descriptorPath, AT_FDCWD, reservePath, AT_SYMLINK_FOLLOW) != 0)
            error = errno;
    }
    if (error != 0) {
        if (!unnamed)
            unlink(reservePath);
        close(fd);
        return error;
    }
    *reserveFd = fd;
    return roomError;
}

} // namespace

int reserveReportSpace(const char* directory, const char* reservePath)
{
    if (gReserveFd >= 0)
        return 0;
    removeLeftovers(directory);
    int fd = -1;
    const int error = makeHeldReserve(directory, reservePath, reservableBytes(), &fd);
    if (fd >= 0) {
        gReserveFd = fd;
        gReservePath = strdup(reservePath);
    }
    return error;
}

int openReportFile(const char* path, int* error)
{
    *error = 0;
    if (!path) {
        *error = ENOENT;
        return -1;
    }
    // Renamed before the first byte, so that a report the process could not finish is still found
    // where reports are.
    if (gReserveFd >= 0 && renameat2(AT_FDCWD, gReservePath, AT_FDCWD, path, RENAME_NOREPLACE) == 0) {
        const int fd = gReserveFd;
        gReserveFd = -1;
        lseek(fd, 0, SEEK_SET);
        return fd;
    }
    // A file system that cannot rename so: the room is given back for the new file to take.
    if (gReserveFd >= 0) {
        unlink(gReservePath);
        close(gReserveFd);
        gReserveFd = -1;
    }
    const int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        *error = errno;
    else
        fchmod(fd, 0600); // as the reserve
    return fd;
}

void finishReportFile(int fd)
{
    const off_t written = lseek(fd, 0, SEEK_CUR);
    if (written >= 0 && ftruncate(fd, written) != 0) {
        // The rest of the room stays; the reader ignores what follows the report.
    }
    close(fd);
}

} // namespace nightjar
