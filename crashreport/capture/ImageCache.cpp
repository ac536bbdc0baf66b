#include "crashreport/capture/ImageCache.h"

#include "crashreport/capture/SafeMemory.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <link.h>
#include <mutex>
#include <unistd.h>
#include <vector>

namespace nightjar {

namespace {

constexpr int kCrashPoolSize = 64;
constexpr int kMaximumLoaderEntries = 4096;

std::atomic<LoadedImage*> gHead{nullptr};
std::atomic<const LoadedImage*> gMainImage{nullptr};
std::atomic<const LoadedImage*> gSelfImage{nullptr};
std::mutex gRefreshMutex;

LoadedImage gCrashPool[kCrashPoolSize];
std::atomic<int> gCrashPoolUsed{0};

// Appends at the tail without a lock: the crash-time path may run while a suspended thread was
// in the middle of a refresh.
void append(LoadedImage* image)
{
    std::atomic<LoadedImage*>* link = &gHead;
    for (;;) {
        LoadedImage* expected = nullptr;
        if (link->compare_exchange_strong(expected, image, std::memory_order_acq_rel))
            return;
        link = &expected->next;
    }
}

LoadedImage* listedImage(uintptr_t header)
{
    for (LoadedImage* image = gHead.load(std::memory_order_acquire); image;
         image = image->next.load(std::memory_order_acquire)) {
        if (image->header == header && !image->unloaded.load(std::memory_order_acquire))
            return image;
    }
    return nullptr;
}

const char* ownExecutablePath()
{
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return nullptr;
    path[length] = '\0';
    return strdup(path);
}

struct RefreshPass {
    std::vector<const LoadedImage*> present;
    bool first = true;
};

// Where the object begins, from the loader's program headers (readable at run time): as
// describeImage computes it, without reading the object itself.
uintptr_t loadedHeader(const dl_phdr_info* info)
{
    bool loadable = false;
    uint64_t lowest = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (!loadable || segment.p_vaddr < lowest)) {
            lowest = segment.p_vaddr;
            loadable = true;
        }
    }
    return loadable ? info->dlpi_addr + lowest : 0;
}

int refreshObject(dl_phdr_info* info, size_t, void* data)
{
    auto* pass = static_cast<RefreshPass*>(data);
    const bool isProgram = pass->first;
    pass->first = false;
    // An object already listed is not described again: describing counts its symbols, which
    // for a large library takes many reads, and a refresh runs for every stack captured.
    if (const LoadedImage* listed = listedImage(loadedHeader(info))) {
        pass->present.push_back(listed);
        return 0;
    }
    auto* image = new LoadedImage{};
    if (!describeImage(info->dlpi_addr, uintptr_t(info->dlpi_phdr), info->dlpi_phnum, image)) {
        delete image;
        return 0;
    }
    image->path = isProgram || !info->dlpi_name || !*info->dlpi_name ? ownExecutablePath() : strdup(info->dlpi_name);
    if (!image->path) {
        delete image;
        return 0;
    }
    append(image);
    if (isProgram)
        gMainImage.store(image, std::memory_order_release);
    pass->present.push_back(image);
    return 0;
}

} // namespace

void imageCacheRefresh()
{
    std::lock_guard lock(gRefreshMutex);
    RefreshPass pass;
    dl_iterate_phdr(refreshObject, &pass);
    for (LoadedImage* image = gHead.load(std::memory_order_acquire); image;
         image = image->next.load(std::memory_order_acquire)) {
        bool present = false;
        for (const LoadedImage* seen : pass.present)
            present = present || seen == image;
        if (!present)
            image->unloaded.store(true, std::memory_order_release);
    }
    if (!gSelfImage.load(std::memory_order_acquire)) {
        gSelfImage.store(imageContainingAddress(uintptr_t(&imageCacheRefresh)), std::memory_order_release);
    }
}

void imageCacheAddLoadedAtCrash()
{
    link_map* entry = nullptr;
    if (!safeRead(&_r_debug.r_map, &entry, sizeof entry))
        return;
    for (int walked = 0; entry && walked < kMaximumLoaderEntries; ++walked) {
        link_map object;
        if (!safeRead(entry, &object, sizeof object))
            return;
        entry = object.l_next;
        // A library's first segment maps its ELF header at the bias; objects linked elsewhere are
        // left out (the program itself is listed at run time).
        ElfW(Ehdr) elf;
        if (object.l_addr == 0 || !object.l_name ||
            !safeRead(reinterpret_cast<const void*>(object.l_addr), &elf, sizeof elf) ||
            memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || listedImage(object.l_addr)) {
            continue;
        }
        const int slot = gCrashPoolUsed.fetch_add(1, std::memory_order_acq_rel);
        if (slot >= kCrashPoolSize)
            return;
        LoadedImage* image = &gCrashPool[slot];
        // A slot that does not describe the object is never linked, so it stays unused.
        if (!describeImage(object.l_addr, object.l_addr + elf.e_phoff, elf.e_phnum, image) ||
            image->header != object.l_addr) {
            continue;
        }
        image->path = object.l_name;
        append(image);
    }
}

const LoadedImage* imageCacheHead() { return gHead.load(std::memory_order_acquire); }

const LoadedImage* imageCacheMainImage() { return gMainImage.load(std::memory_order_acquire); }

const LoadedImage* imageCacheSelfImage() { return gSelfImage.load(std::memory_order_acquire); }

const LoadedImage* imageContainingAddress(uintptr_t address)
{
    for (const LoadedImage* image = imageCacheHead(); image; image = image->next.load(std::memory_order_acquire)) {
        if (!image->unloaded.load(std::memory_order_acquire) && imageContains(*image, address))
            return image;
    }
    return nullptr;
}

const LoadedImage* imageNamed(const char* name, bool exact)
{
    for (const LoadedImage* image = imageCacheHead(); image; image = image->next.load(std::memory_order_acquire)) {
        if (image->unloaded.load(std::memory_order_acquire) || !image->path)
            continue;
        if (exact ? strcmp(image->path, name) == 0 : strstr(image->path, name) != nullptr)
            return image;
    }
    return nullptr;
}

const char* imageCrashInfoMessage(const LoadedImage*) { return nullptr; }

} // namespace nightjar
