#include "base/posix/PosixTemporaryFile.h"

#include "base/UnicodeConversions.h"
#include "base/posix/FileCopy.h"
#include "base/posix/FolderSync.h"
#include "base/posix/TemporarySteps.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platformlibposix {

namespace {

// Names tried before giving up: with random parts, a clash at all means someone plants them.
constexpr int kNameAttempts = 100;

// The open file of a descriptor as a path that linkat can follow without privileges.
std::string descriptorPath(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

} // namespace

PosixTemporaryFile::PosixTemporaryFile(const wchar_t* path, int fd, bool named, std::string folder, std::string prefix)
    : PosixFile(path), m_fd(fd), m_named(named), m_folder(std::move(folder)), m_prefix(std::move(prefix))
{}

PosixTemporaryFile::~PosixTemporaryFile() { close(m_fd); }

// An anonymous file exists for as long as it is held; there is nothing on disk to remove.
bool PosixTemporaryFile::exists() { return m_named ? PosixFile::exists() : true; }
bool PosixTemporaryFile::remove() { return m_named ? PosixFile::remove() : true; }

int PosixTemporaryFile::duplicate() const { return fcntl(m_fd, F_DUPFD_CLOEXEC, 0); }

bool PosixTemporaryFile::giveName(std::string (*namePart)())
{
    if (m_named)
        return true;
    std::string name;
    if (!wideToPath(path().c_str(), name))
        return false;
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        if (attempt > 0)
            name = temporaryPath(m_folder, m_prefix, namePart);
        if (linkat(AT_FDCWD, descriptorPath(m_fd).c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
            reachTemporaryStep(TemporaryStep::Named);
            setPath(utf8ToWString(name.c_str()).c_str());
            m_named = true;
            return true;
        }
        // Where links are refused (a security policy, a file system without them) the content
        // can still be given a name as a copy.
        if (errno != EEXIST)
            return becomeNamedCopy(namePart);
    }
    return false;
}

bool PosixTemporaryFile::becomeNamedCopy(std::string (*namePart)())
{
    std::string made;
    const int fd = createTemporaryFile(m_folder, m_prefix, namePart, made);
    if (fd < 0)
        return false;
    if (lseek(m_fd, 0, SEEK_SET) != 0 || !copyData(m_fd, fd) || fsync(fd) != 0) {
        const int error = errno;
        unlink(made.c_str());
        close(fd);
        errno = error;
        return false;
    }
    close(m_fd);
    m_fd = fd;
    setPath(utf8ToWString(made.c_str()).c_str());
    m_named = true;
    return true;
}

bool PosixTemporaryFile::stillNamesItsFile() const
{
    std::string utf8;
    struct stat named;
    struct stat held;
    if (!wideToPath(path().c_str(), utf8) || fstat(m_fd, &held) != 0)
        return false;
    if (lstat(utf8.c_str(), &named) != 0)
        return false;
    if (!S_ISREG(named.st_mode) || named.st_dev != held.st_dev || named.st_ino != held.st_ino) {
        errno = ESTALE;
        return false;
    }
    return true;
}

bool PosixTemporaryFile::setMode(unsigned mode) const { return fchmod(m_fd, mode & 07777) == 0; }

std::string temporaryPath(const std::string& folder, const std::string& prefix, std::string (*randomPart)())
{
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return base + prefix + randomPart() + ".tmp";
}

int createTemporaryFile(const std::string& folder, const std::string& prefix, std::string (*randomPart)(),
                        std::string& path)
{
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path = temporaryPath(folder, prefix, randomPart);
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            reachTemporaryStep(TemporaryStep::Made);
            if (syncParentFolder(path.c_str()))
                return fd;
            const int error = errno;
            unlink(path.c_str());
            close(fd);
            errno = error;
            return -1;
        }
        if (errno != EEXIST)
            return -1;
    }
    return -1;
}

int createAnonymousFile(const std::string& folder)
{
    if (access("/proc/self/fd", X_OK) != 0) {
        errno = EOPNOTSUPP;
        return -1;
    }
    // Not O_EXCL, which would forbid ever linking the file into place.
    const int fd = open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    // A kernel without O_TMPFILE takes it for a directory opened for writing.
    if (fd < 0 && errno == EISDIR)
        errno = EOPNOTSUPP;
    if (fd >= 0)
        reachTemporaryStep(TemporaryStep::Made);
    return fd;
}

} // namespace platformlibposix
