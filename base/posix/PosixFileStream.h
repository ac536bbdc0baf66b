#pragma once
#include "base/FileSystem.h"

#include <sys/stat.h>

namespace platformlibposix {

// A stream over one POSIX file descriptor, which it owns. Every call keeps its errno (0 after
// a call that succeeded) for getLastError.
class PosixFileStream : public cpplib::FileStream {
public:
    explicit PosixFileStream(int fd) : m_fd(fd) {}
    ~PosixFileStream() override;

    bool read(void* buffer, size_t length, size_t& done) override;
    bool write(const void* buffer, size_t length, size_t& done) override;
    int64_t seek(int64_t offset) override;
    bool readAt(int64_t offset, void* buffer, size_t length, size_t& done) override;
    bool writeAt(int64_t offset, const void* buffer, size_t length, size_t& done) override;
    bool isAtEnd() override;
    int64_t getSize() override;
    bool setSize(int64_t length) override;
    bool getModificationTime(uint64_t& time) override;
    bool getStatusChangeTime(uint64_t& time) override;
    bool getAccessTime(uint64_t& time) override;
    bool setTimes(const uint64_t& time) override;
    bool lock() override;
    bool lockShared() override;
    bool unlock() override;
    bool flush() override;
    void close() override;
    int getLastError() override { return m_lastError; }

private:
    // Runs one system call and keeps its errno.
    template <class Call>
    auto call(Call systemCall);
    // Runs a transfer again while a signal interrupts it before it moved a byte.
    template <class Call>
    bool transfer(Call systemCall, size_t& done);
    bool statTime(uint64_t& time, int64_t (*seconds)(const struct stat&));

    int m_fd;
    int m_lastError = 0;
};

} // namespace platformlibposix
