#include "base/posix/PosixTemporaryFile.h"

#include "base/UnicodeConversions.h"
#include "base/posix/FolderSync.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platformlibposix {

namespace {

// Names tried before giving up: with random parts, a clash at all means someone plants them.
constexpr int kNameAttempts = 100;

} // namespace

PosixTemporaryFile::~PosixTemporaryFile() { close(m_fd); }

int PosixTemporaryFile::duplicate() const { return fcntl(m_fd, F_DUPFD_CLOEXEC, 0); }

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

int createTemporaryFile(const std::string& folder, const std::string& prefix, std::string (*randomPart)(),
                        std::string& path)
{
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        path = base + prefix + randomPart() + ".tmp";
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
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

} // namespace platformlibposix
