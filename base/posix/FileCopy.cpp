/*
 * Copies a file's bytes, extended attributes, mode and times into a temporary file, which then
 * takes the target's name. copyFileWithMetadata opens and checks the source, copyOpenFile handles
 * the temporary and the target, and copyContentAndMetadata fills one descriptor from another.
 * Failures are passed up as false, with the reason in errno.
 */
#include "base/posix/FileCopy.h"

#include "base/posix/Descriptor.h"
#include "base/posix/PathParts.h"
#include "base/posix/PosixTemporaryFile.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platformlibposix {

namespace {

// The prefix of the temporaries copies are written in.
constexpr char kCopyPrefix[] = "WLT";

// Attributes the target cannot hold (its file system lacks them, or only the system may set
// them) are skipped, as a copy to such a place could never keep them.
bool copyExtendedAttributes(int from, int to)
{
    // A size of 0 asks for the length alone; the second call then fetches the names into a buffer
    // of that size.
    const ssize_t listSize = flistxattr(from, nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(listSize));
    const ssize_t got = flistxattr(from, names.data(), names.size());
    if (got < 0)
        return false;
    // The names follow each other, each ended by a zero byte: "user.a" and "user.b" start at 0 and
    // 7.
    for (size_t at = 0; at < static_cast<size_t>(got); at += std::char_traits<char>::length(&names[at]) + 1) {
        const char* name = &names[at];
        const ssize_t valueSize = fgetxattr(from, name, nullptr, 0);
        if (valueSize < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(valueSize));
        const ssize_t read = fgetxattr(from, name, value.data(), value.size());
        if (read < 0)
            return false;
        if (fsetxattr(to, name, value.data(), static_cast<size_t>(read), 0) != 0 && errno != ENOTSUP && errno != EPERM)
            return false;
    }
    return true;
}

} // namespace

// Both ways of copying move the offsets of the two descriptors, so the buffered copy goes on
// exactly where the kernel's copy stopped.
bool copyData(int from, int to)
{
    bool kernelCopy = true;
    for (;;) {
        if (kernelCopy) {
            const ssize_t done = copy_file_range(from, nullptr, to, nullptr, 1 << 30, 0);
            if (done > 0)
                continue;
            if (done == 0)
                return true;
            if (errno == EINTR)
                continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP)
                return false;
            kernelCopy = false; // not offered between these files: copy through a buffer
        }
        char buffer[64 * 1024];
        const ssize_t got = read(from, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return got == 0;
        // write may take fewer bytes than offered, so the rest of the buffer is offered again.
        for (ssize_t put = 0; put < got;) {
            const ssize_t written = write(to, buffer + put, static_cast<size_t>(got - put));
            if (written < 0 && errno == EINTR)
                continue;
            if (written < 0)
                return false;
            put += written;
        }
    }
}

bool copyContentAndMetadata(int from, int to, CopiedMode mode)
{
    struct stat status;
    if (fstat(from, &status) != 0 || lseek(from, 0, SEEK_SET) != 0 || ftruncate(to, 0) != 0 ||
        lseek(to, 0, SEEK_SET) != 0)
        return false;
    // Taken from the status read before the copy, since reading the source may change its access
    // time.
    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    // A source of mode 0755 gives 0700 for OwnerOnly; Whole also keeps the set-id and sticky bits.
    const mode_t kept = status.st_mode & (mode == CopiedMode::OwnerOnly ? 0700 : 07777);
    // The order matters. The mode follows the attributes, because a read-only mode could forbid
    // setting user attributes; the times follow the data, because writing changes them; fsync
    // comes last to cover it all.
    return copyData(from, to) && copyExtendedAttributes(from, to) && fchmod(to, kept) == 0 &&
           futimens(to, times) == 0 && fsync(to) == 0;
}

bool copyOpenFile(int from, const char* to, bool overwrite, CopiedMode mode)
{
    const std::string target = to ? to : "";
    // A copy that could only be refused is not made (reading the source would touch it); the
    // final link refuses a target made meanwhile.
    struct stat existing;
    if (!overwrite && lstat(target.c_str(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    // Made in the target's own folder because neither a rename nor a hard link can cross file
    // systems.
    cpplib::TCRefPtr<PosixTemporaryFile> copy = PosixTemporaryFile::make(splitPath(target).folder, kCopyPrefix);
    using Placement = PosixTemporaryFile::Placement;
    return copy && copyContentAndMetadata(from, copy->descriptor(), mode) &&
           copy->putInPlaceOf(target, overwrite ? Placement::Replace : Placement::New);
}

bool copyFileWithMetadata(const char* from, const char* to, bool overwrite, CopiedMode mode)
{
    const Descriptor source(open(from, O_RDONLY | O_CLOEXEC));
    struct stat status;
    if (!source.valid() || fstat(source.get(), &status) != 0)
        return false;
    // Tested on the open descriptor, so the type is that of the very file that is copied. fstat
    // succeeded, so errno has to be set by hand.
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    return copyOpenFile(source.get(), to, overwrite, mode);
}

} // namespace platformlibposix
