#include "base/SecureWipe.h"

#include <cstdint>
#include <fcntl.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

// The stack wipe calls no function at all: a call's frame lies below the range it wipes, and a
// first call into a library that binds lazily runs the dynamic linker's resolver there, which
// saves the vector registers (still holding what was last copied, the notes of a card) on the
// stack. System calls are made directly and the range is written by the function's own loop.
#define KESTRIN_NO_CALLS __attribute__((always_inline, no_sanitize("address"))) inline

namespace cpplib {

namespace {

constexpr size_t kDeadStackBytes = 256 * 1024;
constexpr size_t kMaxPages = 128;

// Bits of a /proc/self/pagemap entry: the page is in memory, or in swap.
constexpr uint64_t kPagePresent = uint64_t(1) << 63;
constexpr uint64_t kPageSwapped = uint64_t(1) << 62;

// Taken once at start: asking later would be a call.
const size_t pageSizeAtStart = size_t(sysconf(_SC_PAGESIZE));

// A system call made by the instruction itself: no library function, no binding. Answers what the
// kernel answers (a negative error number on failure); -1 where the machine has no such path here.
KESTRIN_NO_CALLS long rawSystemCall(long number, long a, long b, long c, long d)
{
#if defined(__x86_64__)
    long result;
    register long fourth __asm__("r10") = d;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c), "r"(fourth)
                     : "rcx", "r11", "memory");
    return result;
#elif defined(__aarch64__)
    register long x8 __asm__("x8") = number;
    register long x0 __asm__("x0") = a;
    register long x1 __asm__("x1") = b;
    register long x2 __asm__("x2") = c;
    register long x3 __asm__("x3") = d;
    __asm__ volatile("svc 0" : "+r"(x0) : "r"(x8), "r"(x1), "r"(x2), "r"(x3) : "memory");
    return x0;
#else
    (void)number, (void)a, (void)b, (void)c, (void)d;
    return -1;
#endif
}

// Zeroes whole words; the volatile writes keep the compiler from making a call to memset of them.
KESTRIN_NO_CALLS void zeroWords(unsigned char* from, unsigned char* to)
{
    for (volatile uint64_t* word = reinterpret_cast<uint64_t*>(from); word < reinterpret_cast<uint64_t*>(to); ++word)
        *word = 0;
}

// Fills entries with the page map of the pages from firstPage on; false when it cannot be read.
KESTRIN_NO_CALLS bool readPageMap(uintptr_t firstPage, size_t pages, uint64_t* entries)
{
    const long map =
        rawSystemCall(SYS_openat, AT_FDCWD, reinterpret_cast<long>("/proc/self/pagemap"), O_RDONLY | O_CLOEXEC, 0);
    if (map < 0)
        return false;
    const long want = long(pages * sizeof(uint64_t));
    const bool read = rawSystemCall(SYS_pread64, map, reinterpret_cast<long>(entries), want,
                                    long(firstPage * sizeof(uint64_t))) == want;
    rawSystemCall(SYS_close, map, 0, 0, 0);
    return read;
}

} // namespace

void secureWipe(void* data, size_t length)
{
    if (data && length)
        explicit_bzero(data, length);
}

// Not inlined, so that the buffer lies below the caller's frame, over the frames that returned.
// Only the pages of it the thread has ever used (in memory or swapped out) are written, or all of
// it when the page map cannot be read: a page never used holds nothing, and writing it would only
// make the kernel supply it.
__attribute__((noinline, no_sanitize("address"))) void wipeDeadStack()
{
    alignas(uint64_t) unsigned char below[kDeadStackBytes];
    uint64_t entries[kMaxPages];
    unsigned char* const end = below + sizeof below;
    const uintptr_t start = reinterpret_cast<uintptr_t>(below);
    const uintptr_t stop = reinterpret_cast<uintptr_t>(end);
    const size_t pageSize = pageSizeAtStart;
    if (pageSize < sizeof(uint64_t) || kDeadStackBytes / pageSize + 1 > kMaxPages) {
        zeroWords(below, end);
        return;
    }
    const uintptr_t firstPage = start / pageSize;
    const size_t pages = (stop + pageSize - 1) / pageSize - firstPage;
    if (!readPageMap(firstPage, pages, entries)) {
        zeroWords(below, end);
        return;
    }
    for (size_t page = 0; page < pages; ++page) {
        if (!(entries[page] & (kPagePresent | kPageSwapped)))
            continue;
        const uintptr_t from = (firstPage + page) * pageSize;
        const uintptr_t to = from + pageSize;
        zeroWords(below + (from > start ? from - start : 0), below + (to < stop ? to - start : sizeof below));
    }
}

} // namespace cpplib
