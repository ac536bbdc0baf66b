#include "WipeBytes.h"

#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace heap {

namespace {

// Below this a range is written whole: reading the page map would cost more than the writing.
constexpr size_t pageByPage = size_t(128) << 10;
// Page map entries read at a time.
constexpr size_t pagesAtOnce = 512;
// Bits of a page map entry: the page is in memory, or in swap.
constexpr std::uint64_t present = std::uint64_t(1) << 63;
constexpr std::uint64_t swapped = std::uint64_t(1) << 62;

// Pages alike (in memory, or in swap) side by side, handled at once: one call to the system hands
// back a run of swapped pages, one write zeroes a run in memory.
class Run {
public:
    Run(size_t pageSize, void (*handle)(void*, size_t)) : pageSize(pageSize), handle(handle) {}
    ~Run() { flush(); }

    void add(char* page)
    {
        if (start + length != page)
            flush();
        if (!length)
            start = page;
        length += pageSize;
    }

    void flush()
    {
        if (length)
            handle(start, length);
        start = nullptr;
        length = 0;
    }

private:
    size_t pageSize;
    void (*handle)(void*, size_t);
    char* start = nullptr;
    size_t length = 0;
};

// Zeroes from the end back, a stretch at a time: the block's last bytes, written last, are the likeliest
// still in the processor's cache, and its first bytes, which the next block carved here uses first,
// are left there.
void zeroBackward(void* start, size_t length)
{
    constexpr size_t stretch = size_t(64) << 10;
    auto* bytes = static_cast<char*>(start);
    while (length > stretch) {
        length -= stretch;
        explicit_bzero(bytes + length, stretch);
    }
    explicit_bzero(bytes, length);
}

// Pages in swap are handed back to the system (which gives zeroed pages if they are used again);
// those that cannot be (locked ones) are written.
void giveBack(void* pages, size_t length)
{
    if (madvise(pages, length, MADV_DONTNEED) != 0)
        explicit_bzero(pages, length);
}

// Opened for each wipe: a descriptor kept open would read the parent's map in a forked child.
bool wipePages(char* start, size_t pages, size_t pageSize)
{
    const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
    if (map < 0)
        return false;
    std::uint64_t entries[pagesAtOnce];
    size_t done = 0;
    {
        Run inMemory(pageSize, zeroBackward);
        Run inSwap(pageSize, giveBack);
        while (done < pages) {
            const size_t count = pages - done < pagesAtOnce ? pages - done : pagesAtOnce;
            char* first = start + done * pageSize;
            const auto wanted = static_cast<ssize_t>(count * sizeof(std::uint64_t));
            const off_t at =
                static_cast<off_t>(reinterpret_cast<std::uintptr_t>(first) / pageSize * sizeof(std::uint64_t));
            if (pread(map, entries, size_t(wanted), at) != wanted)
                break;
            for (size_t i = 0; i < count; ++i) {
                if (entries[i] & present)
                    inMemory.add(first + i * pageSize);
                else if (entries[i] & swapped)
                    inSwap.add(first + i * pageSize);
            }
            done += count;
        }
    }
    close(map);
    if (done < pages)
        explicit_bzero(start + done * pageSize, (pages - done) * pageSize);
    return true;
}

} // namespace

void wipeBytes(void* start, size_t length)
{
    auto* bytes = static_cast<char*>(start);
    if (length < pageByPage) {
        explicit_bzero(bytes, length);
        return;
    }
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(bytes);
    const std::uintptr_t first = (begin + pageSize - 1) & ~(pageSize - 1);
    const std::uintptr_t last = (begin + length) & ~(pageSize - 1);
    // The partial pages at either end hold other blocks too: written.
    explicit_bzero(bytes, first - begin);
    explicit_bzero(reinterpret_cast<char*>(last), begin + length - last);
    if (!wipePages(reinterpret_cast<char*>(first), (last - first) / pageSize, pageSize))
        explicit_bzero(reinterpret_cast<char*>(first), last - first);
}

} // namespace heap
