#include "base/posix/FileCopy.h"

#include "base/posix/TemporarySteps.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace platformlibposix {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }
    void reset(int fd = -1)
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = fd;
    }
    // Closes now and reports the result (close can report a failed write-back).
    bool close()
    {
        const int fd = m_fd;
        m_fd = -1;
        return ::close(fd) == 0;
    }

private:
    int m_fd;
};

// Attributes the target cannot hold (its file system lacks them, or only the system may set
// them) are skipped, as a copy to such a place could never keep them.
bool copyExtendedAttributes(int from, int to)
{
    const ssize_t listSize = flistxattr(from, nullptr, 0);
    if (listSize < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(listSize));
    const ssize_t got = flistxattr(from, names.data(), names.size());
    if (got < 0)
        return false;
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

std::string temporaryBeside(const std::string& target)
{
    const size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    return folder + "." + name + ".XXXXXX";
}

} // namespace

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

bool copyFileWithMetadata(const char* from, const char* to, bool overwrite)
{
    Descriptor source(open(from, O_RDONLY | O_CLOEXEC));
    if (source.get() < 0)
        return false;
    struct stat status;
    if (fstat(source.get(), &status) != 0)
        return false;
    if (!S_ISREG(status.st_mode)) {
        errno = S_ISDIR(status.st_mode) ? EISDIR : EINVAL;
        return false;
    }

    std::string written = to;
    Descriptor target;
    if (overwrite) {
        written = temporaryBeside(to);
        target.reset(mkostemp(written.data(), O_CLOEXEC));
    } else {
        target.reset(open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    }
    if (target.get() < 0)
        return false;
    reachTemporaryStep(TemporaryStep::Made);

    const struct timespec times[2] = {status.st_atim, status.st_mtim};
    bool ok = copyData(source.get(), target.get()) && copyExtendedAttributes(source.get(), target.get()) &&
              fchmod(target.get(), status.st_mode & 07777) == 0 && futimens(target.get(), times) == 0 &&
              fsync(target.get()) == 0;
    ok = target.close() && ok;
    if (ok && overwrite) {
        reachTemporaryStep(TemporaryStep::Placing);
        ok = rename(written.c_str(), to) == 0;
    }
    if (!ok) {
        reachTemporaryStep(TemporaryStep::Removing);
        const int error = errno;
        unlink(written.c_str());
        errno = error;
    }
    return ok;
}

} // namespace platformlibposix
