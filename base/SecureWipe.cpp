#include "base/SecureWipe.h"

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

namespace cpplib {

namespace {

constexpr size_t kDeadStackBytes = 256 * 1024;
constexpr size_t kMaxPages = 128;

// Bits of a /proc/self/pagemap entry: the page is in memory, or in swap.
constexpr uint64_t kPagePresent = uint64_t(1) << 63;
constexpr uint64_t kPageSwapped = uint64_t(1) << 62;

// Overwrites the pages of the range the thread has ever used (in memory or swapped out), or the
// whole range when the page map cannot be read. A page never used holds nothing, and writing it
// would only make the kernel supply it: that was most of the cost of a close.
void wipeUsedPages(unsigned char* data, size_t length)
{
    const size_t pageSize = size_t(sysconf(_SC_PAGESIZE));
    const uintptr_t start = reinterpret_cast<uintptr_t>(data);
    const uintptr_t end = start + length;
    const uintptr_t firstPage = start / pageSize;
    const size_t pages = (end + pageSize - 1) / pageSize - firstPage;
    uint64_t entries[kMaxPages] = {};
    const int map = pages <= kMaxPages ? open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC) : -1;
    const ssize_t want = ssize_t(pages * sizeof(uint64_t));
    const bool known = map >= 0 && pread(map, entries, size_t(want), off_t(firstPage * sizeof(uint64_t))) == want;
    if (map >= 0)
        close(map);
    if (!known) {
        explicit_bzero(data, length);
        return;
    }
    for (size_t page = 0; page < pages; ++page) {
        if (!(entries[page] & (kPagePresent | kPageSwapped)))
            continue;
        const uintptr_t from = std::max(start, (firstPage + page) * pageSize);
        const uintptr_t to = std::min(end, (firstPage + page + 1) * pageSize);
        explicit_bzero(data + (from - start), to - from);
    }
}

} // namespace

void secureWipe(void* data, size_t length)
{
    if (data && length)
        explicit_bzero(data, length);
}

// Not inlined, so that the buffer lies below the caller's frame, over the frames that returned.
__attribute__((noinline)) void wipeDeadStack()
{
    unsigned char below[kDeadStackBytes];
    wipeUsedPages(below, sizeof below);
}

} // namespace cpplib
