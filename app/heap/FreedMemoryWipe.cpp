// Freed memory holds nothing: every block the program frees is zeroed first. A card's text passes
// through buffers of Qt (the preview's document, its layout, the HTML parser, the tables' cells), of
// libxml2 and libxslt (the card's XML and the preview's HTML) and of the C++ library, which free them
// as they are done; none of them wipes, and the freed blocks keep the text until reused. Linked into
// the program (an object library, so that its definitions take the place of the C library's for
// every library the program loads).
#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRIN_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define KESTRIN_ADDRESS_SANITIZER 1
#endif

#ifdef KESTRIN_ADDRESS_SANITIZER

// The sanitizer's allocator takes the place of the C library's: it zeroes each freed block itself
// (up to 1 GiB; its own record of the block's release stays in the first bytes).
extern "C" const char* __asan_default_options() { return "max_free_fill_size=1073741824:free_fill_byte=0"; }

#else

#include "GlibcBlock.h"
#include "WipeBytes.h"

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

// The C library's own allocator, under its exported names.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

// Who allocates: glibc, whose blocks are wiped, or another allocator the process was started with
// (LD_PRELOAD: glibc's malloc debugging, jemalloc, a profiler), which gets its own blocks back
// untouched, since only glibc's layout is known here.
enum class Allocator { unknown, glibc, other };

std::atomic<Allocator> allocator{Allocator::unknown};
// What glibc writes in bytes 8–15 of a block in a thread's cache; 0 when it keeps none.
std::atomic<std::uint64_t> cacheKey{0};

using FreeFunction = void (*)(void*);
using ReallocFunction = void* (*)(void*, size_t);
std::atomic<FreeFunction> otherFree{nullptr};
std::atomic<ReallocFunction> otherRealloc{nullptr};

// Huge pages for the threads' heaps change where a heap keeps its size.
bool hugePagedHeaps()
{
    const char* tunables = std::getenv("GLIBC_TUNABLES");
    const char* hugetlb = tunables ? std::strstr(tunables, "glibc.malloc.hugetlb=") : nullptr;
    if (!hugetlb)
        return false;
    const char* value = hugetlb + std::strlen("glibc.malloc.hugetlb=");
    return !(value[0] == '0' || value[0] == '1') || (value[1] != ':' && value[1] != '\0');
}

// glibc's cache marks its blocks with a key drawn once per process: a block freed and read back
// shows it (unless the cache for that size is full or switched off, when the bytes stay as they were).
std::uint64_t learnCacheKey()
{
    for (size_t size = 1000; size >= 500; size -= 100) {
        auto* probe = static_cast<std::uint64_t*>(__libc_malloc(size));
        if (!probe)
            return 0;
        probe[1] = 0;
        __libc_free(probe);
        const std::uint64_t key = probe[1];
        if (key)
            return key;
    }
    return 0;
}

Allocator currentAllocator()
{
    Allocator known = allocator.load(std::memory_order_acquire);
    if (known != Allocator::unknown)
        return known;
    void* volatile inUse = reinterpret_cast<void*>(&malloc);
    const bool glibc = inUse == reinterpret_cast<void*>(&__libc_malloc);
    if (glibc && !hugePagedHeaps()) {
        cacheKey.store(learnCacheKey(), std::memory_order_relaxed);
        known = Allocator::glibc;
    } else {
        known = Allocator::other;
    }
    allocator.store(known, std::memory_order_release);
    return known;
}

// The allocator after this program's own definitions. Looking it up may free: that block waits.
thread_local bool lookingUp = false;

template <typename Function>
Function nextDefinition(std::atomic<Function>& cached, const char* name)
{
    Function function = cached.load(std::memory_order_acquire);
    if (function || lookingUp)
        return function;
    lookingUp = true;
    // glibc's malloc debugging defines them under the version the program asks for, and only so.
    void* found = dlvsym(RTLD_NEXT, name, "GLIBC_2.2.5");
    function = reinterpret_cast<Function>(found ? found : dlsym(RTLD_NEXT, name));
    lookingUp = false;
    cached.store(function, std::memory_order_release);
    return function;
}

void freeOther(void* block)
{
    if (const FreeFunction release = nextDefinition(otherFree, "free"))
        release(block);
}

// glibc's checks come first: a block it would refuse is not written, and glibc refuses it. A mapped
// block is returned to the system whole.
void wipeAndFree(void* block)
{
    if (!heap::isMappedBlock(block)) {
        if (const size_t usable = heap::checkedUsableSize(block, cacheKey.load(std::memory_order_relaxed)))
            heap::wipeBytes(block, usable);
    }
    __libc_free(block);
}

// glibc's realloc frees what it leaves behind unwiped: the tail a shrink gives back, and the old
// block when it moves one. The tail is wiped first; a growth that would move is made here. Mapped
// blocks grow and shrink by remapping their pages, which leaves nothing behind.
void* wipingRealloc(void* block, size_t size)
{
    if (heap::isMappedBlock(block))
        return __libc_realloc(block, size);
    const std::uint64_t key = cacheKey.load(std::memory_order_relaxed);
    const heap::CheckedBlock checked = heap::checkedBlock(block, key);
    const size_t usable = checked.usable;
    if (!usable)
        return __libc_realloc(block, size);
    if (size <= usable) {
        heap::wipeBytes(static_cast<char*>(block) + size, usable - size);
        return __libc_realloc(block, size);
    }
    if (size <= checked.usableInPlace)
        return __libc_realloc(block, size);
    // As glibc's: a new block, which joins the old one when drawn from the top block just above it
    // (given back, it leaves the top block the room).
    void* moved = __libc_malloc(size);
    if (moved && heap::liesJustAbove(block, moved)) {
        __libc_free(moved);
        if (size <= heap::checkedBlock(block, key).usableInPlace)
            return __libc_realloc(block, size);
        moved = __libc_malloc(size);
    }
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, usable);
    heap::wipeBytes(block, usable);
    __libc_free(block);
    return moved;
}

} // namespace

extern "C" {

void free(void* block) noexcept
{
    if (!block)
        return;
    if (currentAllocator() == Allocator::glibc)
        wipeAndFree(block);
    else
        freeOther(block);
}

void* realloc(void* block, size_t size) noexcept
{
    if (currentAllocator() != Allocator::glibc) {
        const ReallocFunction reallocate = nextDefinition(otherRealloc, "realloc");
        return reallocate ? reallocate(block, size) : nullptr;
    }
    if (!block)
        return __libc_malloc(size);
    if (size == 0) {
        wipeAndFree(block);
        return nullptr;
    }
    return wipingRealloc(block, size);
}

// glibc's own reallocarray calls its realloc within the library, past this one.
void* reallocarray(void* block, size_t count, size_t size) noexcept
{
    size_t total = 0;
    if (__builtin_mul_overflow(count, size, &total)) {
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(block, total);
}

} // extern "C"

#endif
