// A block of the C library's allocator (glibc 2.36) read as glibc lays it out, by reads alone: two
// words before the block (the size of the block below when that one is free, then this block's size
// with three flags), blocks back to back up to the top block at the end of their heap. The wipe asks
// here before it writes, so that a block glibc would refuse is left for glibc to refuse.
#pragma once

#include <cstddef>
#include <cstdint>

namespace heap {

// A block glibc mapped on its own: freeing it returns its pages to the system, which zeroes them.
bool isMappedBlock(const void* block);

// The bytes the caller may use in a heap block (as malloc_usable_size) when the block passes the
// checks glibc makes on it before it writes anything: aligned, a sound size within its heap, the
// block above it sound and marking this one in use, and not already in a thread's cache (bytes 8–15
// hold `cacheKey`, 0 when glibc keeps no cache). 0 when any fails.
size_t checkedUsableSize(const void* block, std::uint64_t cacheKey);

// The same for realloc, with `usableInPlace`: the most glibc's realloc gives the block where it
// lies, taking the top block's room (while a minimal block stays on top) or a free block's above
// it. Reads one header more than checkedUsableSize, which free has no use for.
struct CheckedBlock {
    size_t usable = 0;
    size_t usableInPlace = 0;
};
CheckedBlock checkedBlock(const void* block, std::uint64_t cacheKey);

// Whether `other` lies right above `block`, as a block drawn from the top block just above it does.
bool liesJustAbove(const void* block, const void* other);

} // namespace heap
