#include "GlibcBlock.h"

#include <unistd.h>

namespace heap {

namespace {

constexpr size_t word = sizeof(size_t);
constexpr size_t header = 2 * word;
constexpr size_t minimumSize = 4 * word;
constexpr size_t alignment = 2 * word;
constexpr size_t previousInUse = 1;
constexpr size_t mapped = 2;
constexpr size_t otherArena = 4;
constexpr size_t flags = previousInUse | mapped | otherArena;
// The heaps of the arenas other than the first are aligned to their largest size, with their own
// size in their first words (after the arena and the previous heap).
constexpr std::uintptr_t threadHeapSize = std::uintptr_t(64) << 20;

size_t wordAt(std::uintptr_t address) { return *reinterpret_cast<const size_t*>(address); }

std::uintptr_t headerOf(const void* block) { return reinterpret_cast<std::uintptr_t>(block) - header; }

size_t sizeField(std::uintptr_t chunk) { return wordAt(chunk + word); }

// Where the heap holding `chunk` ends: the program break for the first arena, the heap's own size
// for the others.
std::uintptr_t heapEnd(std::uintptr_t chunk)
{
    if (!(sizeField(chunk) & otherArena))
        return reinterpret_cast<std::uintptr_t>(sbrk(0));
    const std::uintptr_t heap = chunk & ~(threadHeapSize - 1);
    return heap + wordAt(heap + 2 * word);
}

// A heap block's neighbour above, when the block is sound in its heap.
struct Neighbour {
    std::uintptr_t chunk = 0;
    size_t size = 0;
    std::uintptr_t heapEnd = 0;
};

bool soundInHeap(const void* block, Neighbour& above)
{
    const auto address = reinterpret_cast<std::uintptr_t>(block);
    if (address % alignment)
        return false;
    const std::uintptr_t chunk = headerOf(block);
    const size_t size = sizeField(chunk) & ~flags;
    if (size < minimumSize || size % alignment || chunk > UINTPTR_MAX - size)
        return false;
    const std::uintptr_t end = heapEnd(chunk);
    const std::uintptr_t next = chunk + size;
    // The top block has no block above it: freeing it is a double free glibc reports.
    if (end < header || next > end - header)
        return false;
    const size_t nextField = sizeField(next);
    const size_t nextSize = nextField & ~flags;
    if (nextField <= header || nextSize > end - next || !(nextField & previousInUse))
        return false;
    above = {next, nextSize, end};
    return true;
}

bool passesChecks(const void* block, std::uint64_t cacheKey, Neighbour& above)
{
    if (!soundInHeap(block, above))
        return false;
    return !cacheKey || wordAt(reinterpret_cast<std::uintptr_t>(block) + word) != cacheKey;
}

} // namespace

bool isMappedBlock(const void* block) { return sizeField(headerOf(block)) & mapped; }

size_t checkedUsableSize(const void* block, std::uint64_t cacheKey)
{
    Neighbour above;
    if (!passesChecks(block, cacheKey, above))
        return 0;
    // The caller's bytes run on into the first word of the block above, unused while this one is.
    return (sizeField(headerOf(block)) & ~flags) - word;
}

CheckedBlock checkedBlock(const void* block, std::uint64_t cacheKey)
{
    Neighbour above;
    if (!passesChecks(block, cacheKey, above))
        return {};
    const size_t current = sizeField(headerOf(block)) & ~flags;
    const std::uintptr_t beyond = above.chunk + above.size;
    size_t inPlace = current;
    if (beyond == above.heapEnd)
        inPlace = current + above.size - minimumSize;
    else if (beyond <= above.heapEnd - header && !(sizeField(beyond) & previousInUse))
        inPlace = current + above.size;
    return {current - word, inPlace - word};
}

bool liesJustAbove(const void* block, const void* other)
{
    return headerOf(other) == headerOf(block) + (sizeField(headerOf(block)) & ~flags);
}

} // namespace heap
