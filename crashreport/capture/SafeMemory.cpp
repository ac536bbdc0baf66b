#include "crashreport/capture/SafeMemory.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

namespace nightjar {

namespace {

// Set once process_vm_readv is refused (seccomp filters of containers often do).
std::atomic<bool> gKernelReadRefused{false};

bool readThroughKernel(const void* source, void* destination, size_t length, bool* refused)
{
    iovec local{destination, length};
    iovec remote{const_cast<void*>(source), length};
    const long copied = syscall(SYS_process_vm_readv, getpid(), &local, 1UL, &remote, 1UL, 0UL);
    *refused = copied < 0 && (errno == EPERM || errno == ENOSYS);
    return copied == long(length);
}

} // namespace

// The kernel checks the source of a write: a pipe takes the bytes or answers EFAULT. Raw system
// calls, so that no sanitizer interceptor inspects the range first.
bool safeReadThroughPipe(const void* source, void* destination, size_t length)
{
    if (length == 0)
        return true;
    const int savedErrno = errno;
    int fds[2];
    bool ok = syscall(SYS_pipe2, fds, O_CLOEXEC) == 0;
    if (!ok) {
        errno = savedErrno;
        return false;
    }
    const auto* from = static_cast<const char*>(source);
    auto* to = static_cast<char*>(destination);
    for (size_t done = 0; ok && done < length;) {
        const size_t chunk = length - done < 4096 ? length - done : 4096;
        ok = syscall(SYS_write, fds[1], from + done, chunk) == long(chunk) &&
             syscall(SYS_read, fds[0], to + done, chunk) == long(chunk);
        done += chunk;
    }
    syscall(SYS_close, fds[0]);
    syscall(SYS_close, fds[1]);
    errno = savedErrno;
    return ok;
}

bool safeRead(const void* source, void* destination, size_t length)
{
    if (length == 0)
        return true;
    if (!source || uintptr_t(source) + length < uintptr_t(source))
        return false;
    const int savedErrno = errno;
    bool ok = false;
    bool refused = gKernelReadRefused.load(std::memory_order_relaxed);
    if (!refused) {
        ok = readThroughKernel(source, destination, length, &refused);
        if (refused)
            gKernelReadRefused.store(true, std::memory_order_relaxed);
    }
    if (refused)
        ok = safeReadThroughPipe(source, destination, length);
    errno = savedErrno;
    return ok;
}

} // namespace nightjar
