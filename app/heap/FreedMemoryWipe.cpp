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

#include <cerrno>
#include <cstring>

#include <malloc.h>

// The C library's own allocator, under its exported names.
extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);

namespace {

void wipeAndFree(void* block)
{
    // The whole usable block: a shrunk or grown block keeps bytes past its current size.
    explicit_bzero(block, malloc_usable_size(block));
    __libc_free(block);
}

} // namespace

extern "C" {

void free(void* block) noexcept
{
    if (block)
        wipeAndFree(block);
}

// A block that must move is copied, and the old one wiped, here: the C library's realloc frees the
// old block unwiped.
void* realloc(void* block, size_t size) noexcept
{
    if (!block)
        return __libc_malloc(size);
    if (size == 0) {
        wipeAndFree(block);
        return nullptr;
    }
    const size_t usable = malloc_usable_size(block);
    if (size <= usable)
        return block;
    void* moved = __libc_malloc(size);
    if (!moved)
        return nullptr;
    std::memcpy(moved, block, usable);
    wipeAndFree(block);
    return moved;
}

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
