#pragma once
#include <unistd.h>

namespace platformlibposix {

// A file descriptor closed when it goes out of scope.
class Descriptor {
public:
    explicit Descriptor(int fd = -1) : m_fd(fd) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor(Descriptor&& other) noexcept : m_fd(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        reset(other.release());
        return *this;
    }

    int get() const { return m_fd; }
    bool valid() const { return m_fd >= 0; }
    int release()
    {
        const int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    // Closes the held descriptor, keeping errno, and holds `fd`.
    void reset(int fd = -1);
    // Closes now and reports the result (close can report a failed write-back).
    bool close() { return ::close(release()) == 0; }

private:
    int m_fd;
};

} // namespace platformlibposix
