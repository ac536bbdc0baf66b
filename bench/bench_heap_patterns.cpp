// What the freed-memory wipe costs on the allocation patterns where it could cost most: this
// program links the wipe, as Kestrin does, so its free and realloc are the wipe's ("wiped/…");
// the same pattern through glibc's own functions, called by their exported names, is glibc alone
// ("glibc/…"). The two run in turns within one process, which the machine's load falls on alike.
// Goal: no pattern slower than twice glibc's.
//   mappedBlock: 256 MiB allocated, one byte touched, freed (glibc maps such a block on its own and
//     unmaps it whole: wiping it would fault in every page);
//   growBy64KiB: a block grown by 64 KiB steps to 16 MiB, then freed (in a fresh process glibc maps
//     it on its own once past 128 KiB and remaps it as it grows; freeing the 16 MiB block raises
//     that threshold, so that from the second round on it grows in place in the heap, as in a
//     program that has run a while);
//   floor/growBy64KiB: glibc's round of growBy64KiB, then the pages it and the program touched (a
//     page at each step's end: the byte written, glibc's header of the top block) zeroed, known for
//     nothing: the least any wipe that cannot tell which bytes of a page were written pays, before
//     it finds those pages (a wipe must read the page map, or every page);
//   growBy64KiBFilled: the same growth, each step's 64 KiB written, as a buffer a download or an
//     import appends to is filled (the pattern above writes one byte a step: the wipe's cost, which
//     is to zero what the program touched, is there at its largest beside glibc's);
//   shrink64MiBBlocks: sixteen 64 MiB blocks filled and shrunk to 100 bytes, then freed; the counter
//     "resident_MiB" is the memory still resident after the shrinks;
//   smallBlocks: 100,000 blocks of 16 to 1,024 bytes allocated, written and freed in batches of
//     1,000, as text and lists use the heap.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <unistd.h>

extern "C" void* __libc_malloc(size_t size);
extern "C" void __libc_free(void* block);
extern "C" void* __libc_realloc(void* block, size_t size);

namespace {

struct Allocator {
    void* (*allocate)(size_t);
    void (*release)(void*);
    void* (*reallocate)(void*, size_t);
};

const Allocator wiped{&std::malloc, &std::free, &std::realloc};
const Allocator glibc{&__libc_malloc, &__libc_free, &__libc_realloc};

constexpr size_t MiB = size_t(1) << 20;

double residentMiB()
{
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    const bool read = statm && std::fscanf(statm, "%ld %ld", &pages, &resident) == 2;
    if (statm)
        std::fclose(statm);
    return read ? double(resident) * double(sysconf(_SC_PAGESIZE)) / double(MiB) : -1;
}

void mappedBlock(benchmark::State& state, const Allocator& with)
{
    for (auto _ : state) {
        auto* block = static_cast<char*>(with.allocate(256 * MiB));
        block[0] = 1;
        benchmark::DoNotOptimize(block);
        with.release(block);
    }
}

constexpr size_t growthStep = 64 * 1024;

// Grows a block by 64 KiB steps to 16 MiB, writing `written` bytes at the end of each step.
void grow(benchmark::State& state, const Allocator& with, size_t written)
{
    for (auto _ : state) {
        size_t size = growthStep;
        auto* block = static_cast<char*>(with.allocate(size));
        std::memset(block, 1, written);
        while (size < 16 * MiB) {
            size += growthStep;
            block = static_cast<char*>(with.reallocate(block, size));
            std::memset(block + size - written, 1, written);
        }
        benchmark::DoNotOptimize(block);
        with.release(block);
    }
}

void growBy64KiB(benchmark::State& state, const Allocator& with) { grow(state, with, 1); }

void growBy64KiBFilled(benchmark::State& state, const Allocator& with) { grow(state, with, growthStep); }

// Zeroes the page holding `block + offset`, the part of it within the block's `size` bytes.
void zeroPageWithin(char* block, size_t size, size_t offset, size_t pageSize)
{
    const auto at = reinterpret_cast<std::uintptr_t>(block + offset);
    char* page = block + offset - at % pageSize;
    char* start = page < block ? block : page;
    char* end = page + pageSize > block + size ? block + size : page + pageSize;
    explicit_bzero(start, size_t(end - start));
}

void growBy64KiBTouchedPagesZeroed(benchmark::State& state)
{
    const auto pageSize = size_t(sysconf(_SC_PAGESIZE));
    std::vector<size_t> touched;
    touched.reserve(2 * 16 * MiB / growthStep);
    for (auto _ : state) {
        touched.clear();
        size_t size = growthStep;
        auto* block = static_cast<char*>(__libc_malloc(size));
        block[size - 1] = 1;
        touched.push_back(size - 1);
        while (size < 16 * MiB) {
            // The top block's header glibc wrote past the block's end is inside it once it grows.
            touched.push_back(size + sizeof(size_t));
            size += growthStep;
            block = static_cast<char*>(__libc_realloc(block, size));
            block[size - 1] = 1;
            touched.push_back(size - 1);
        }
        benchmark::DoNotOptimize(block);
        // From the end back, as the wipe zeroes; a page is zeroed once.
        std::uintptr_t zeroed = 0;
        for (auto offset = touched.rbegin(); offset != touched.rend(); ++offset) {
            const std::uintptr_t page = reinterpret_cast<std::uintptr_t>(block + *offset) / pageSize;
            if (page != zeroed)
                zeroPageWithin(block, size, *offset, pageSize);
            zeroed = page;
        }
        __libc_free(block);
    }
}

void shrink64MiBBlocks(benchmark::State& state, const Allocator& with)
{
    std::vector<void*> blocks(16);
    double resident = 0;
    for (auto _ : state) {
        for (void*& block : blocks) {
            block = with.allocate(64 * MiB);
            std::memset(block, 0x5a, 64 * MiB);
            block = with.reallocate(block, 100);
        }
        state.PauseTiming();
        resident = residentMiB();
        state.ResumeTiming();
        for (void* block : blocks)
            with.release(block);
    }
    state.counters["resident_MiB"] = resident;
}

void smallBlocks(benchmark::State& state, const Allocator& with)
{
    std::vector<void*> blocks(1000);
    for (auto _ : state) {
        for (int batch = 0; batch < 100; ++batch) {
            for (size_t i = 0; i < blocks.size(); ++i) {
                const size_t size = 16 + (i * 37 + size_t(batch) * 11) % 1009;
                blocks[i] = with.allocate(size);
                std::memset(blocks[i], int(i), size);
            }
            for (void* block : blocks)
                with.release(block);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    using Pattern = void (*)(benchmark::State&, const Allocator&);
    const std::pair<const char*, Pattern> patterns[] = {
        {"mappedBlock", mappedBlock},
        {"growBy64KiB", growBy64KiB},
        {"growBy64KiBFilled", growBy64KiBFilled},
        {"shrink64MiBBlocks", shrink64MiBBlocks},
        {"smallBlocks", smallBlocks},
    };
    for (const auto& [name, pattern] : patterns) {
        for (const auto& [who, with] : {std::pair{"glibc/", &glibc}, std::pair{"wiped/", &wiped}}) {
            benchmark::RegisterBenchmark(
                (std::string(who) + name).c_str(),
                [pattern = pattern, with = with](benchmark::State& state) { pattern(state, *with); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        if (pattern == growBy64KiB)
            benchmark::RegisterBenchmark("floor/growBy64KiB", growBy64KiBTouchedPagesZeroed)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
