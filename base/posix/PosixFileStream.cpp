/*
 * Turns stream operations into system calls on one descriptor and reports failure through the
 * return value, with the reason kept in m_lastError until the next call replaces it. Reads and
 * writes go through transfer, which repeats interrupted ones, and from there through call; the
 * other operations reach call without a retry. Closing sets the descriptor to -1, after which
 * isAtEnd answers true and reads and writes fail with EBADF.
 */
#include "base/posix/PosixFileStream.h"

#include "base/CoreTime.h"

#include <cerrno>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platformlibposix {

template <class Call>
auto PosixFileStream::call(Call systemCall)
{
    // A successful system call need not reset errno, so an older error would otherwise be recorded
    // as this call's.
    errno = 0;
    const auto result = systemCall();
    m_lastError = errno;
    return result;
}

template <class Call>
bool PosixFileStream::transfer(Call systemCall, size_t& done)
{
    ssize_t moved;
    do
        moved = call(systemCall);
    while (moved < 0 && m_lastError == EINTR);
    if (moved < 0)
        return false;
    // This may be less than was asked, and is 0 for a read at the end of the file. On failure the
    // caller's count stays untouched.
    done = static_cast<size_t>(moved);
    return true;
}

PosixFileStream::~PosixFileStream() { close(); }

bool PosixFileStream::read(void* buffer, size_t length, size_t& done)
{
    return transfer([&] { return ::read(m_fd, buffer, length); }, done);
}

bool PosixFileStream::write(const void* buffer, size_t length, size_t& done)
{
    return transfer([&] { return ::write(m_fd, buffer, length); }, done);
}

bool PosixFileStream::readAt(int64_t offset, void* buffer, size_t length, size_t& done)
{
    return transfer([&] { return ::pread(m_fd, buffer, length, offset); }, done);
}

bool PosixFileStream::writeAt(int64_t offset, const void* buffer, size_t length, size_t& done)
{
    return transfer([&] { return ::pwrite(m_fd, buffer, length, offset); }, done);
}

int64_t PosixFileStream::seek(int64_t offset)
{
    return call([&] { return static_cast<int64_t>(lseek(m_fd, offset, SEEK_SET)); });
}

bool PosixFileStream::isAtEnd()
{
    if (m_fd < 0)
        return true;
    struct stat status;
    if (call([&] { return fstat(m_fd, &status); }) != 0)
        return false;
    const off_t position = call([&] { return lseek(m_fd, 0, SEEK_CUR); });
    // In a 10-byte file, position 10 or beyond is the end and position 9 is not.
    return position >= status.st_size;
}

int64_t PosixFileStream::getSize()
{
    struct stat status;
    if (call([&] { return fstat(m_fd, &status); }) != 0)
        return -1;
    return status.st_size;
}

bool PosixFileStream::setSize(int64_t length)
{
    return call([&] { return ftruncate(m_fd, length); }) == 0;
}

bool PosixFileStream::statTime(uint64_t& time, int64_t (*seconds)(const struct stat&))
{
    struct stat status;
    if (call([&] { return fstat(m_fd, &status); }) != 0)
        return false;
    time = cpplib::coreTimeFromUnixSeconds(seconds(status));
    return true;
}

bool PosixFileStream::getModificationTime(uint64_t& time)
{
    return statTime(time, [](const struct stat& s) -> int64_t { return s.st_mtime; });
}

bool PosixFileStream::getStatusChangeTime(uint64_t& time)
{
    return statTime(time, [](const struct stat& s) -> int64_t { return s.st_ctime; });
}

bool PosixFileStream::getAccessTime(uint64_t& time)
{
    return statTime(time, [](const struct stat& s) -> int64_t { return s.st_atime; });
}

bool PosixFileStream::setTimes(const uint64_t& time)
{
    int64_t seconds = 0, microseconds = 0;
    cpplib::unixTimeFromCoreTime(time, seconds, microseconds);
    const struct timespec stamp = {static_cast<time_t>(seconds), static_cast<long>(microseconds * 1000)};
    // The first entry is the access time and the second the modification time; both get the same
    // stamp.
    const struct timespec times[2] = {stamp, stamp};
    return call([&] { return futimens(m_fd, times); }) == 0;
}

bool PosixFileStream::lock()
{
    // With LOCK_NB, a conflicting lock held elsewhere makes this fail at once instead of blocking
    // the thread.
    return call([&] { return flock(m_fd, LOCK_EX | LOCK_NB); }) == 0;
}

bool PosixFileStream::lockShared()
{
    return call([&] { return flock(m_fd, LOCK_SH | LOCK_NB); }) == 0;
}

bool PosixFileStream::unlock()
{
    return call([&] { return flock(m_fd, LOCK_UN); }) == 0;
}

bool PosixFileStream::flush()
{
    return call([&] { return fsync(m_fd); }) == 0;
}

void PosixFileStream::close()
{
    if (m_fd < 0)
        return;
    call([&] { return ::close(m_fd); });
    // Makes a second close, such as the destructor's after an explicit one, do nothing instead of
    // closing a number the system may have reused.
    m_fd = -1;
}

} // namespace platformlibposix
