/*
 * Finds this process's threads, with their run states and names, in the kernel's files under
 * /proc/self/task. listThreads yields the ids the lookups take; a lookup builds a path on the
 * stack and reads one small file into a fixed buffer, except that the calling thread's own name
 * comes from prctl. A thread may exit between the listing and a lookup, which then answers unknown
 * or false.
 */
#include "crashreport/capture/Threads.h"

#include "crashreport/capture/ProcFile.h"

#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace nightjar {

namespace {

// The record getdents64 writes, so field order and widths must match the kernel's; length covers
// the name and its padding.
struct LinuxDirent64 {
    uint64_t inode;
    int64_t offset;
    unsigned short length;
    unsigned char type;
    char name[];
};

// "/proc/self/task/<tid>/<file>" into path.
bool taskFilePath(ThreadId thread, const char* file, char* path, size_t size)
{
    // Holds back the last byte for the terminator.
    const char* end = path + size - 1;
    char* out = writeText(path, end, "/proc/self/task/");
    if (out)
        out = writeDecimal(out, end, uint64_t(thread));
    if (out)
        out = writeText(out, end, "/");
    if (out)
        out = writeText(out, end, file);
    if (!out)
        return false;
    *out = '\0';
    return true;
}

} // namespace

ThreadId currentThread() { return ThreadId(syscall(SYS_gettid)); }

int listThreads(ThreadId* threads, int maximum)
{
    const int fd = open("/proc/self/task", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    alignas(8) char buffer[4096];
    int count = 0;
    for (;;) {
        // Zero is the end and a negative result an error; an error part way still returns the ids
        // gathered so far.
        const long got = syscall(SYS_getdents64, fd, buffer, sizeof buffer);
        if (got <= 0)
            break;
        for (long offset = 0; offset < got;) {
            const auto* entry = reinterpret_cast<const LinuxDirent64*>(buffer + offset);
            // Stepped before the tests, so a skipped entry such as ".." does not hold the loop on
            // the same record.
            offset += entry->length;
            uint64_t id;
            if (entry->name[0] == '.' || !parseDecimal(entry->name, &id))
                continue;
            if (count < maximum)
                threads[count++] = ThreadId(id);
        }
    }
    close(fd);
    return count;
}

int threadRunState(ThreadId thread)
{
    char path[64];
    char stat[512];
    if (!taskFilePath(thread, "stat", path, sizeof path) || readSmallFile(path, stat, sizeof stat) <= 0) {
        return RunStateUnknown;
    }
    // "tid (name) S ...": the name may hold spaces and parentheses, so look for the last ')'.
    const char* close = strrchr(stat, ')');
    // "42 (a) b) S 1" leaves close at the second ')', so close[2] is 'S'.
    if (!close || close[1] != ' ')
        return RunStateUnknown;
    switch (close[2]) {
    case 'R': return RunStateRunning;
    case 'T':
    case 't': return RunStateStopped;
    case 'S':
    case 'I': return RunStateWaiting;
    case 'D': return RunStateUninterruptible;
    case 'Z':
    case 'X': return RunStateHalted;
    default: return RunStateUnknown;
    }
}

bool threadName(ThreadId thread, char* buffer, size_t size)
{
    if (size == 0)
        return false;
    char name[32] = {};
    if (thread == currentThread()) {
        if (prctl(PR_GET_NAME, name) != 0)
            return false;
    } else {
        char path[64];
        if (!taskFilePath(thread, "comm", path, sizeof path) || readSmallFile(path, name, sizeof name) <= 0) {
            return false;
        }
        if (char* newline = strchr(name, '\n'))
            *newline = '\0';
    }
    if (name[0] == '\0')
        return false;
    size_t length = strlen(name);
    // Cut to leave room for the terminator: "worker" into 4 bytes gives "wor".
    if (length >= size)
        length = size - 1;
    memcpy(buffer, name, length);
    buffer[length] = '\0';
    return true;
}

bool threadQueueName(ThreadId, char* buffer, size_t size)
{
    if (size > 0)
        buffer[0] = '\0';
    return false;
}

} // namespace nightjar
