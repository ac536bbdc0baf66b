/*
 * Takes a flock lock on construction and releases it by closing the descriptor on destruction.
 * Failure is not thrown: the object then holds only an error number, so callers must check isHeld.
 */
#include "synclocations/icloud/iCloudCoordination.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

iCloudCoordination::iCloudCoordination(const QString& containerPath, Access access)
{
    if (containerPath.isEmpty()) {
        m_error = ENOENT;
        return;
    }
    const QByteArray path = QFile::encodeName(containerPath + QStringLiteral("/.coordination"));
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        m_error = errno;
        return;
    }
    // The call waits for conflicting holders; a signal may interrupt it, and then it is repeated.
    int locked;
    do
        locked = ::flock(fd, access == Writing ? LOCK_EX : LOCK_SH);
    while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        // Saved before close, which may overwrite errno.
        m_error = errno;
        ::close(fd);
        return;
    }
    m_fd = fd;
}

iCloudCoordination::~iCloudCoordination()
{
    if (m_fd >= 0)
        ::close(m_fd);
}
