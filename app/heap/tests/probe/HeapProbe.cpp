// Frees and reallocates as its argument says and reports what became of the memory, for heap_tests.
// Built twice: heap_probe_wiped links the freed-memory wipe, heap_probe_glibc is glibc alone.
//   bad frees (glibc must abort): the SIGABRT handler prints whether a live block beside the bad
//     pointer kept every byte;
//   "left": how many bytes of freed, moved and shrunk blocks still hold what was written;
//   "untouched": the page faults freeing a large block of which one byte was touched costs;
//   "shrunk": the MiB resident after sixteen 16 MiB blocks are shrunk to 100 bytes;
//   "work": allocations of every kind, their contents checked (run under other allocators);
//   "threads": the same in eight threads at once.
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

namespace {

constexpr size_t liveSize = 4000;
constexpr unsigned char liveByte = 0xab;
constexpr unsigned char secretByte = 0x53;

unsigned char* live = nullptr;
unsigned char expected[liveSize];
// Blocks kept, so that the compiler leaves their allocation in.
void* volatile kept[16];

void reportOnAbort(int)
{
    const bool intact = std::memcmp(live, expected, liveSize) == 0;
    const char* text = intact ? "aborted, neighbour intact\n" : "aborted, neighbour written\n";
    (void)!write(STDOUT_FILENO, text, std::strlen(text));
    _exit(3);
}

// The live block, filled, with a forged block header at `offset`: its size word and, `size` bytes
// on, the size word of the block above it.
unsigned char* forge(size_t offset, size_t sizeWord, size_t nextSizeWord)
{
    std::memcpy(live + offset - sizeof(size_t), &sizeWord, sizeof sizeWord);
    std::memcpy(live + offset - 2 * sizeof(size_t) + (sizeWord & ~size_t(7)) + sizeof(size_t), &nextSizeWord,
                sizeof nextSizeWord);
    std::memcpy(expected, live, liveSize);
    return live + offset;
}

// Freed memory is read back on purpose: the question is what it still holds.
size_t bytesLeft(const void* block, size_t from, size_t to)
{
    const auto* bytes = static_cast<const volatile unsigned char*>(block);
    size_t left = 0;
    for (size_t i = from; i < to; ++i)
        left += bytes[i] == secretByte;
    return left;
}

void* filled(size_t size)
{
    void* block = std::malloc(size);
    std::memset(block, secretByte, size);
    return block;
}

void guard() { kept[0] = std::malloc(64); }

int left()
{
    void* small = filled(100);
    guard();
    std::free(small);
    // Past the words glibc writes into a free block (its links, up to 32 bytes).
    const size_t smallLeft = bytesLeft(small, 32, 100);

    void* large = filled(3000);
    guard();
    std::free(large);
    const size_t largeLeft = bytesLeft(large, 32, 3000);

    void* moving = filled(200);
    guard();
    void* moved = std::realloc(moving, 5000);
    const size_t movedLeft = moved == moving ? 0 : bytesLeft(moving, 32, 200);

    void* shrinking = filled(3000);
    guard();
    void* shrunk = std::realloc(shrinking, 100);
    // The block keeps 112 bytes; the rest is a free block with its header and links.
    const size_t shrunkLeft = bytesLeft(shrunk, 112 + 48, 3000);

    // A freed mapped block raises glibc's threshold for mapping blocks on their own: this one stays
    // in the heap, where it is wiped page by page.
    kept[1] = std::malloc(size_t(2) << 20);
    std::free(kept[1]);
    void* heapBlock = filled(size_t(1) << 20);
    guard();
    std::free(heapBlock);
    const size_t heapLeft = bytesLeft(heapBlock, 32, size_t(1) << 20);

    // One in the heap written here and there: runs of one to four pages written, gaps of one to
    // three pages never touched, which stay out of memory.
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    const size_t sparseSize = size_t(3) << 19;
    auto* sparse = static_cast<unsigned char*>(std::malloc(sparseSize));
    guard();
    std::vector<std::pair<size_t, size_t>> written;
    const size_t firstPage = page - reinterpret_cast<std::uintptr_t>(sparse) % page;
    for (size_t at = firstPage, run = 1; at + 5 * page < sparseSize;
         at += (run + run % 3 + 1) * page, run = run % 4 + 1) {
        std::memset(sparse + at, secretByte, run * page);
        written.emplace_back(at, at + run * page);
    }
    std::free(sparse);
    size_t sparseLeft = 0;
    for (const auto& [from, to] : written)
        sparseLeft += bytesLeft(sparse, from, to);
    std::printf("small %zu large %zu moved %zu shrunk %zu heap %zu sparse %zu\n", smallLeft, largeLeft, movedLeft,
                shrunkLeft, heapLeft, sparseLeft);
    return 0;
}

long pageFaults()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

// Freeing a large block of which one byte was touched, mapped on its own and, once glibc's
// threshold has risen, in the heap.
int untouched()
{
    long faults[2] = {};
    for (long& counted : faults) {
        auto* block = static_cast<char*>(std::malloc(size_t(24) << 20));
        block[0] = 1;
        kept[0] = block;
        guard();
        const long before = pageFaults();
        std::free(block);
        counted = pageFaults() - before;
    }
    std::printf("mapped %ld heap %ld\n", faults[0], faults[1]);
    return 0;
}

int shrunk()
{
    for (void* volatile& block : kept)
        block = std::realloc(filled(size_t(16) << 20), 100);
    FILE* statm = std::fopen("/proc/self/statm", "r");
    long pages = 0;
    long resident = 0;
    if (!statm || std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
        return 1;
    std::fclose(statm);
    std::printf("resident %ld MiB\n", resident * sysconf(_SC_PAGESIZE) >> 20);
    return 0;
}

bool holds(const unsigned char* block, size_t size, unsigned char seed)
{
    for (size_t i = 0; i < size; ++i) {
        if (block[i] != static_cast<unsigned char>(seed + i % 251))
            return false;
    }
    return true;
}

void pattern(unsigned char* block, size_t from, size_t to, unsigned char seed)
{
    for (size_t i = from; i < to; ++i)
        block[i] = static_cast<unsigned char>(seed + i % 251);
}

int work()
{
    // Growing by steps, in the heap and past the mapping threshold, then shrinking.
    size_t size = 100;
    auto* block = static_cast<unsigned char*>(std::malloc(size));
    pattern(block, 0, size, 7);
    for (size_t next = 4096; next <= (size_t(1) << 20); next += 65536) {
        block = static_cast<unsigned char*>(std::realloc(block, next));
        if (!holds(block, size, 7))
            return 1;
        pattern(block, size, next, 7);
        size = next;
    }
    for (size_t next : {size_t(200000), size_t(3000), size_t(40)}) {
        block = static_cast<unsigned char*>(std::realloc(block, next));
        if (!holds(block, next, 7))
            return 2;
        size = next;
    }
    std::free(block);
    // Many small blocks freed out of order, reallocarray, strdup and realloc to nothing.
    void* blocks[512];
    for (size_t i = 0; i < 512; ++i)
        blocks[i] = std::malloc(16 + i * 7);
    for (size_t i = 0; i < 512; i += 2)
        std::free(blocks[i]);
    for (size_t i = 1; i < 512; i += 2)
        std::free(blocks[i]);
    auto* array = static_cast<unsigned char*>(reallocarray(nullptr, 100, 10));
    pattern(array, 0, 1000, 3);
    array = static_cast<unsigned char*>(reallocarray(array, 1000, 10));
    if (!holds(array, 1000, 3))
        return 3;
    std::free(array);
    char* copy = strdup("a text the C library allocates");
    std::free(copy);
    if (std::realloc(std::malloc(10), 0) != nullptr)
        return 4;
    std::puts("done");
    return 0;
}

// Eight threads allocating, growing, shrinking and freeing blocks of every size at once, each
// checking its blocks' contents: the wipe reads the blocks around the one it frees while other
// threads change them.
int threads()
{
    std::atomic<bool> sound{true};
    std::vector<std::thread> workers;
    for (unsigned seed = 1; seed <= 8; ++seed) {
        workers.emplace_back([seed, &sound] {
            std::mt19937 random(seed);
            unsigned char* blocks[64] = {};
            size_t sizes[64] = {};
            for (int step = 0; step < 30000 && sound; ++step) {
                const size_t slot = random() % 64;
                const size_t size = random() % 4 == 0 ? random() % 300000 + 1 : random() % 2000 + 1;
                const auto mark = static_cast<unsigned char>(seed + slot);
                if (blocks[slot] && !holds(blocks[slot], sizes[slot] < 64 ? sizes[slot] : 64, mark))
                    sound = false;
                if (random() % 3 == 0) {
                    std::free(blocks[slot]);
                    blocks[slot] = nullptr;
                    continue;
                }
                blocks[slot] = static_cast<unsigned char*>(std::realloc(blocks[slot], size));
                pattern(blocks[slot], 0, size < 64 ? size : 64, mark);
                sizes[slot] = size;
            }
            for (unsigned char* block : blocks)
                std::free(block);
        });
    }
    for (std::thread& worker : workers)
        worker.join();
    std::puts(sound ? "done" : "a block lost its contents");
    return sound ? 0 : 1;
}

using Case = std::function<void()>;

const std::map<std::string, Case>& badFrees()
{
    static const std::map<std::string, Case> cases = {
        {"double-free-cached",
         [] {
             void* block = std::malloc(40);
             std::free(block);
             std::free(block);
         }},
        {"double-free-binned",
         [] {
             void* block = std::malloc(2000);
             guard();
             std::free(block);
             std::free(block);
         }},
        {"double-free-top",
         [] {
             // The last block carved from the top one, which it joins when freed.
             void* block = std::malloc(5000);
             std::free(block);
             std::free(block);
         }},
        {"forged-misaligned", [] { std::free(forge(88, 2000 | 1, 1000 | 1)); }},
        {"forged-size", [] { std::free(forge(80, 2008 | 1, 1000 | 1)); }},
        {"forged-next-size", [] { std::free(forge(80, 2000 | 1, 1)); }},
        {"forged-next-free", [] { std::free(forge(80, 2000 | 1, 256)); }},
        {"realloc-forged-misaligned", [] { (void)!std::realloc(forge(88, 2000 | 1, 1000 | 1), 100); }},
        {"realloc-forged-next-size", [] { (void)!std::realloc(forge(80, 2000 | 1, 1), 100); }},
    };
    return cases;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "left")
        return left();
    if (what == "untouched")
        return untouched();
    if (what == "shrunk")
        return shrunk();
    if (what == "work")
        return work();
    if (what == "threads")
        return threads();
    const auto found = badFrees().find(what);
    if (found == badFrees().end()) {
        std::fprintf(stderr, "heap_probe: unknown case \"%s\"\n", what.c_str());
        return 2;
    }
    live = static_cast<unsigned char*>(std::malloc(liveSize));
    std::memset(live, liveByte, liveSize);
    std::memcpy(expected, live, liveSize);
    guard();
    std::signal(SIGABRT, reportOnAbort);
    found->second();
    std::puts("freed");
    return 0;
}
